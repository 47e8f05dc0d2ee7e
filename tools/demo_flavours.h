// The language flavours of the demo database's names: a surname is an onset, zero to
// max_middles middle syllables and an ending; given names and the countries where such people
// are most often recorded go with them.
#ifndef QUORBIX_TOOLS_DEMO_FLAVOURS_H_
#define QUORBIX_TOOLS_DEMO_FLAVOURS_H_

#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct Flavour {
  std::string_view language;
  std::vector<std::string> onsets;
  std::vector<std::string> middles;  // "" among them: a syllable left out
  std::vector<std::string> endings;
  std::vector<std::string> given;
  std::vector<std::string> countries;  // codes; one standing twice is picked twice as often
  int max_middles = 0;
  // Some surnames of the flavour stand behind a word: prefix, or one of prefix and
  // second_prefix alike, before prefix_percent of them.
  double prefix_percent = 0;
  std::string prefix;
  std::string second_prefix;
};

// Every flavour, in the order the generator draws them from.
std::vector<Flavour> MakeFlavours();

// The index in flavours of the flavour of this language. REQUIRES: there is one.
int FlavourOf(const std::vector<Flavour>& flavours, std::string_view language);

}  // namespace demo

#endif  // QUORBIX_TOOLS_DEMO_FLAVOURS_H_
