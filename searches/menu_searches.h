// The searches as the menu runs them once it has their requests: the search proper with the
// screen's sink (searches::ScreenSink), then the search's end on the screen from what the search
// returned. When found is given, every entry found is also appended to it as a value.
#ifndef QUORBIX_SEARCHES_MENU_SEARCHES_H_
#define QUORBIX_SEARCHES_MENU_SEARCHES_H_

#include <vector>

#include "searches/country_request.h"
#include "searches/found_entry.h"
#include "searches/name_list.h"
#include "searches/name_search.h"
#include "searches/phonetic_search.h"
#include "searches/search_parts.h"
#include "searches/source_extraction.h"

namespace searches {

// The name search, then " search completed " and a key wait. Returns how many entries were
// printed (persons listed, by leading letters).
int RunNameSearch(SearchParts& parts, NameList& names, SearchKind kind = SearchKind::kByNames,
                  std::vector<FoundEntry>* found = nullptr);
int RunLeadingLettersSearch(SearchParts& parts, NameList& letters,
                            std::vector<FoundEntry>* found = nullptr);

// The phonetic search, then " search completed " and a key wait, unless it searched nothing.
int RunPhoneticSearch(SearchParts& parts, const PhoneticRequest& request,
                      std::vector<FoundEntry>* found = nullptr);

// The country search, then the grand total (when pages were counted), the entry-year
// distribution of the first country and a key wait. No country: nothing at all.
CountryTotals RunCountrySearch(SearchParts& parts, const CountryRequest& request,
                               std::vector<FoundEntry>* found = nullptr);

// The source extraction on a cleared screen, then " total entries: N " on the screen only,
// " search completed " and a key wait.
int RunSourceExtraction(SearchParts& parts, const SourceRequest& request,
                        std::vector<FoundEntry>* found = nullptr);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_MENU_SEARCHES_H_
