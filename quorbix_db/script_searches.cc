#include "quorbix_db/script_searches.h"

#include <memory>
#include <utility>

#include "database/data_files.h"
#include "database/disk_prompter.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "quorbix_db/gedcom_answers.h"
#include "quorbix_db/json_answers.h"
#include "quorbix_db/text_answers.h"
#include "quorbix_db/tool_error.h"
#include "searches/country_search.h"
#include "searches/name_search.h"
#include "searches/search_context.h"

namespace dbtools {
namespace {

constexpr char kDrive = 'Q';  // the database directory, as a drive of the file layer

// The hard-disk configuration asks for no disk.
class NoDisks : public database::DiskPrompter {
 public:
  void AskForDisk(int, char) override {}
};

// What a search proper works with, over the database directory as the data files of the
// hard-disk configuration.
class DatabaseSearch {
 public:
  DatabaseSearch(const std::string& dir, const database::Tables& tables)
      : tables_(tables), files_(Drives(dir)), data_(files_, no_disks_) {
    data_.SetDisks(database::DiskType::kHardDisk, 'B');
    data_.disks().drive_prefix = std::string(1, kDrive) + ":";
  }
  DatabaseSearch(const DatabaseSearch&) = delete;
  DatabaseSearch& operator=(const DatabaseSearch&) = delete;

  // Runs search(context): a search that returns to the menu (which none of the tool's requests
  // should make it do) is a tool error.
  template <typename Search>
  void Run(Search&& search) {
    try {
      search(searches::SearchContext{tables_, data_, record_});
    } catch (const platform::ReturnToMenu&) {
      throw ToolError("the search ended early");
    }
    data_.Close();
  }

 private:
  static platform::DriveMap Drives(const std::string& dir) {
    platform::DriveMap drives;
    drives.Map(kDrive, dir);
    return drives;
  }

  const database::Tables& tables_;
  platform::Files files_;
  NoDisks no_disks_;
  database::DataFiles data_;
  database::Record record_;
};

// The sink of the form asked for; json makes the JSON one.
template <typename MakeJson>
std::unique_ptr<searches::AnswerSink> SinkOf(AnswerForm form, const database::Tables& tables,
                                             std::ostream& out, MakeJson&& json,
                                             const std::string& dir,
                                             std::string country_code = "") {
  if (form == AnswerForm::kJson) return json();
  if (form == AnswerForm::kGedcom) return std::make_unique<GedcomAnswers>(out, tables, dir);
  return std::make_unique<TextAnswers>(out, form == AnswerForm::kCp437, tables,
                                       std::move(country_code));
}

}  // namespace

bool FindNames(const std::string& dir, const database::Tables& tables, searches::NameList names,
               AnswerForm form, std::ostream& out) {
  DatabaseSearch search(dir, tables);
  const auto sink = SinkOf(form, tables, out, [&] {
    return std::make_unique<JsonAnswers>(out, tables, names);
  }, dir);
  int found = 0;
  search.Run([&](const searches::SearchContext& context) {
    found = searches::SearchNames(context, names, searches::SearchKind::kByNames, *sink);
  });
  return found > 0;
}

searches::CountryTotals FindCountries(const std::string& dir, const database::Tables& tables,
                                      const searches::CountryRequest& request, AnswerForm form,
                                      std::ostream& out) {
  DatabaseSearch search(dir, tables);
  const auto sink = SinkOf(
      form, tables, out, [&] { return std::make_unique<JsonAnswers>(out, tables, request); }, dir,
      request.countries.empty() ? std::string() : request.countries.front().code);
  searches::CountryTotals totals;
  search.Run([&](const searches::SearchContext& context) {
    totals = searches::SearchCountries(context, request, *sink);
  });
  return totals;
}

bool ExtractSource(const std::string& dir, const database::Tables& tables,
                   const searches::SourceRequest& request, AnswerForm form, std::ostream& out) {
  DatabaseSearch search(dir, tables);
  const auto sink =
      SinkOf(form, tables, out, [&] { return std::make_unique<JsonAnswers>(out, tables); }, dir);
  int found = 0;
  search.Run([&](const searches::SearchContext& context) {
    found = searches::ExtractSources(context, request, *sink);
  });
  return found > 0;
}

}  // namespace dbtools
