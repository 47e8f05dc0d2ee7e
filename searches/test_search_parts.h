// For the searches' tests: the parts a search works with, made over a terminal, a printer and
// a file layer of the test's choosing, with the search state the menu would keep.
#ifndef QUORBIX_SEARCHES_TEST_SEARCH_PARTS_H_
#define QUORBIX_SEARCHES_TEST_SEARCH_PARTS_H_

#include "base/screen_model.h"
#include "database/data_files.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/disk_prompter.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/country_state.h"
#include "searches/name_list.h"
#include "searches/search_context.h"

namespace searches {

struct SearchParts {
  SearchParts(platform::Terminal& terminal, platform::Printer& printer, platform::Files& files)
      : console(screen, terminal),
        output(console, printer),
        status(output),
        prompter(output),
        data(files, prompter) {}
  SearchParts(const SearchParts&) = delete;
  SearchParts& operator=(const SearchParts&) = delete;

  SearchContext context() { return {tables, data, record, output, status, console}; }

  base::ScreenModel screen;
  screen::Console console;
  screen::Output output;
  screen::StatusLine status;
  screen::ConsoleDiskPrompter prompter;
  database::Tables tables;
  database::DataFiles data;
  database::Record record;
  NameList names;
  CountryState country;
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_TEST_SEARCH_PARTS_H_
