/*
 * Runs CollectCitations over a table of sources fields, well formed and broken, and compares the
 * collected text exactly, blanks included. A last test checks that text already collected is kept.
 */
#include "searches/citations.h"

#include <gtest/gtest.h>

#include <string>

namespace searches {
namespace {

struct CollectCase {
  const char* name;
  const char* key;
  const char* sources;
  const char* text;  // what is appended to an empty text
};

// Two blanks are written for every citation found, even one with nothing to show, so "  " means a
// bare citation was found and "" means none was. An empty "()" is dropped from the piece: for key
// "AB19", "AB1980(1)" gives "1980(1)" and "AB19()" gives "19".
const CollectCase kCollectCases[] = {
    {"one citation", "CD", "AB(12-15 20)CD(3)FG2/3/81()*", "  (3)"},
    {"first in the field", "AB", "AB(12-15 20)CD(3)", "  (12-15 20)"},
    {"every citation of the source, in field order", "AB", "AB(1)CD(2)AB3/4/80(5 6)AB()",
     "  (1)  3/4/80(5 6)  "},
    {"no pages: the issue alone", "FG", "AB(12)FG2/3/81()*", "  2/3/81"},
    {"neither issue nor pages: two blanks", "FG", "FG()", "  "},
    {"key inside an issue text never matches", "CD", "ABXCD(4)", ""},
    {"key inside a page list never matches", "CD", "AB(CD 3)EF(1)", ""},
    {"key after the mark of a continued field", "AB", "*AB(1)", ""},
    {"empty issue selects all", "AB", "AB1980(1)AB1981(2)", "  1980(1)  1981(2)"},
    {"issue prefix selects", "AB19", "AB1980(1)AB1881(2)AB19()", "  1980(1)  19"},
    {"issue typed, citation without issue", "AB1980", "AB(1)", ""},
    {"the issue comes from the field, not the key", "ABMA", "ABMAY 1980(7)", "  MAY 1980(7)"},
    {"no such source", "ZZ", "AB(1)CD(2)", ""},
    {"empty field", "AB", "", ""},
    // Fields that break the grammar: a citation without ")" runs to the end of the field.
    {"no closing parenthesis", "AB", "AB(12", "  (12"},
    {"code alone at the end", "CD", "AB(1)CD", "  "},
    {"key longer than the field", "ABCDEFGH", "AB(1)", ""},
    {"key holding the parenthesis", "AB)", "AB)(1)", "  )"},
};

// The text starts empty for each case, and the case name is printed on failure, since the loop
// goes on after a mismatch.
TEST(CollectCitationsTest, PiecesOfTheCitationsThatBeginWithTheKey) {
  for (const CollectCase& c : kCollectCases) {
    std::string text;
    CollectCitations(c.key, c.sources, &text);
    EXPECT_EQ(c.text, text) << c.name;
  }
}

// Callers can gather several fields into one string; the trailing "*" lies past the ")" and is
// left out.
TEST(CollectCitationsTest, AppendsToWhatTheTextHolds) {
  std::string text = "  (1)";
  CollectCitations("AB", "AB(2)*", &text);
  EXPECT_EQ("  (1)  (2)", text);
}

}  // namespace
}  // namespace searches
