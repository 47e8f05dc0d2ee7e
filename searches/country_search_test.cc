/*
 * Checks TestRecord on countries fields given as plain text, with no data file or sink involved. A
 * table of cases pairs a field and its requests with the expected match, entry count and span of
 * counted years, and one loop runs each case on fresh totals. A second test keeps a single
 * CountryTotals over several records, because the counts have to add up from call to call.
 */
#include "searches/country_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace searches {
namespace {

struct Request {
  const char* code;
  int beginning_year;
  int ending_year;
};

// Full years, both ends included. The default span, 0 to -1, holds no year, so a case ending in {}
// expects every slot to stay 0.
struct Years {
  int from = 0;
  int to = -1;  // none
};

struct RecordCase {
  const char* name;
  const char* countries;
  std::vector<Request> requests;
  bool printed;
  int entry_count;
  Years counted;  // the slots that rose by 1
};

// For the reversed range 80 to 70 the overlap test asks for a last year of at least 80 and a first
// year of at most 70: 6590 passes, 7180 fails on its first year.
const RecordCase kRecordCases[] = {
    {"first request matches", "IT7582FR8080", {{"IT", 80, 85}, {"FR", 0, 99}}, true, 1,
     {1975, 1982}},
    {"no request matches, first country still counted", "IT7582FR8080",
     {{"FR", 70, 75}, {"IT", 90, 95}}, false, 1, {1980, 1980}},
    {"second request matches, counts follow the first", "IT7582FR8080",
     {{"FR", 70, 75}, {"IT", 82, 90}}, true, 1, {1980, 1980}},
    {"first country absent: nothing counted", "IT7582", {{"FR", 0, 99}, {"IT", 0, 99}}, true, 0,
     {}},
    {"no country of the requests", "IT7582", {{"FR", 0, 99}}, false, 0, {}},
    {"ends of the ranges included", "FR6070", {{"FR", 70, 80}}, true, 1,
     {1960, 1970}},
    {"only the first group of a code", "FR6061FR8081", {{"FR", 80, 85}}, false, 1, {1960, 1961}},
    {"code found past the first group", "IT7582FR8080", {{"FR", 80, 80}}, true, 1, {1980, 1980}},
    {"reversed range: group covering both ends", "IT6590", {{"IT", 80, 70}}, true, 1, {1965, 1989}},
    {"reversed range: group from 70 to 80", "IT7080", {{"IT", 80, 70}}, true, 1, {1970, 1980}},
    {"reversed range: group starting after 70", "IT7180", {{"IT", 80, 70}}, false, 1, {1971, 1980}},
    {"reversed range: group ending before 80", "IT7079", {{"IT", 80, 70}}, false, 1, {1970, 1979}},
    {"group 25 to 35 counts from 1930 only", "IT2535", {{"IT", 0, 99}}, true, 1,
     {1930, 1935}},
    {"group 90 to 95 counts in no slot", "IT9095", {{"IT", 0, 99}}, true, 1, {}},
    {"group 25 to 29 before the first slot", "IT2529", {{"IT", 30, 40}}, false, 1, {}},
    {"field cut short inside the years", "ITFR8", {{"FR", 0, 99}}, true, 1, {}},
    {"code at the very end", "IT7582FR", {{"FR", 0, 99}}, true, 1, {}},
    {"code off the groups' places is found there", "IT75FR8088", {{"FR", 0, 99}}, true, 1,
     {1980, 1988}},
    {"blanks before a year's digits are skipped", "IT 3 5", {{"IT", 4, 4}}, true, 1, {}},
    {"a group with its last year first counts in no slot", "IT8275", {{"IT", 0, 99}}, true, 1,
     {}},
};

TEST(CountryRecordTest, PrintsOnceCountsTheFirstCountry) {
  for (const RecordCase& c : kRecordCases) {
    CountryRequest request;
    for (const Request& r : c.requests) {
      CountryYears& country = request.countries.emplace_back();
      country.code = r.code;
      country.beginning_year = r.beginning_year;
      country.ending_year = r.ending_year;
    }
    CountryTotals totals;
    EXPECT_EQ(c.printed, TestRecord(request, c.countries, &totals) != 0) << c.name;
    EXPECT_EQ(c.entry_count, totals.entry_count) << c.name;
    // Every slot is compared, so a count that lands in a wrong year fails as well as a missing
    // one.
    for (int j = 0; j < kYearSlots; ++j) {
      const int year = 1930 + j;
      const int rose = c.counted.from <= year && year <= c.counted.to ? 1 : 0;
      EXPECT_EQ(rose, totals.slots[j]) << c.name << ", " << year;
    }
  }
}

TEST(CountryRecordTest, CountsAddUpOverRecords) {
  CountryRequest request;
  request.countries.push_back(RequestedCountry("IT", "", ""));
  CountryTotals totals;
  TestRecord(request, "IT7582", &totals);
  // IT is the second group here and covers 80 to 89; with 75 to 82 from the record before, 80 and
  // 82 reach 2 while 75 and 89 stay at 1.
  TestRecord(request, "FR8080IT8089", &totals);
  TestRecord(request, "FR8080", &totals);
  EXPECT_EQ(2, totals.entry_count);
  EXPECT_EQ(1, totals.slots[1975 - 1930]);
  EXPECT_EQ(2, totals.slots[1980 - 1930]);
  EXPECT_EQ(2, totals.slots[1982 - 1930]);
  EXPECT_EQ(1, totals.slots[1989 - 1930]);
}

}  // namespace
}  // namespace searches
