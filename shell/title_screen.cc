/*
 * Paints the fixed title picture and the menu text through the console, as code page 437 bytes at
 * set rows and columns. DrawTitleScreen places its pieces with At, which selects the colours,
 * moves the cursor and writes; DrawMenu writes whole lines downwards from row 12. Widths are
 * counted by hand, so a changed text can break the alignment of its neighbours.
 */
#include "shell/title_screen.h"

#include <initializer_list>
#include <string>

#include "screen/console.h"

namespace shell {
namespace {

constexpr char kCreditLine[] = " reference name finder";  // 22 characters, columns 57 to 78
static_assert(sizeof kCreditLine - 1 == 22);

std::string Repeat(int byte, int count) { return std::string(count, static_cast<char>(byte)); }

// Takes ints because values above 127 in braces would be a narrowing error where char is signed.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

enum class Pair { kNormal, kHighlight };

void At(screen::Console& console, int row, int col, Pair pair, const std::string& text) {
  if (pair == Pair::kHighlight) {
    console.HighlightColours();
  } else {
    console.NormalColours();
  }
  console.MoveTo(row, col);
  console.Write(text);
}

}  // namespace

void DrawTitleScreen(screen::Console& console, const std::string& cover_name,
                     const std::string& edition_label) {
  const Pair N = Pair::kNormal;
  const Pair H = Pair::kHighlight;
  // Code page 437: 220/223 half blocks, 219 full block, 196/179/218/191/192/217 single lines,
  // 205/186/201/187/200/188/203/202/204/185 double lines, 221/222 half-column blocks.
  At(console, 2, 6, N, Repeat(220, 13));
  At(console, 3, 6, N, Bytes({219}));
  // Ends at column 78: 1 + 7 + 3 + 60 = 71 characters from column 8.
  At(console, 3, 8, N, Bytes({218}) + Repeat(196, 7) + Bytes({191, 196, 219}) + Repeat(196, 60));
  At(console, 4, 6, N, Bytes({219}));
  At(console, 4, 8, N, Bytes({179}));
  // The credit line starts at column 57 only when the cover name is padded to eight: 14 + 1 + 3 +
  // 17 + 2 + 8 + 1 + 11 = 57. substr cuts a longer name, but a shorter one would pull the rest to
  // the left.
  At(console, 4, 14, H, Bytes({186}) + "   " + Repeat(196, 17) + "  " + cover_name.substr(0, 8) +
                            " " + Repeat(196, 11) + kCreditLine);
  At(console, 5, 6, N, Bytes({219}));
  At(console, 5, 8, N, Bytes({192}) + Repeat(196, 7) + Bytes({217, 196, 219}) + Repeat(196, 60));
  At(console, 6, 6, N, Bytes({223, 223, 223, 219, 223, 223, 223, 223, 223, 219, 223, 223, 223}));
  At(console, 6, 65, N, edition_label.substr(0, 5) + " ver.89j");
  At(console, 7, 2, H, Bytes({221, 201}) + Repeat(205, 12) + Bytes({203}) + Repeat(205, 5) +
                           Bytes({187, 222}));
  // The four characters and eight blanks match the twelve double lines above and below, which
  // keeps the inner divider at column 16.
  At(console, 8, 2, H, Bytes({221, 186}) + " ..." + std::string(8, ' ') + Bytes({204}) +
                           Repeat(205, 5) + Bytes({185, 222}));
  At(console, 9, 2, H, Bytes({221, 200}) + Repeat(205, 12) + Bytes({202}) + Repeat(205, 5) +
                           Bytes({188, 222}));
  // At leaves its colours selected, and the last piece was highlighted.
  console.NormalColours();
}

void DrawMenu(screen::Console& console) {
  // The bracket mark fills columns 28 to 33: three blanks, a left-pointing triangle, "-", a
  // single vertical line.
  const std::string bracket = std::string("   ") + static_cast<char>(17) + "-" +
                              static_cast<char>(179);
  // The text before each bracket is padded to 27 characters. The empty last line carries the
  // cursor on to row 23.
  const std::string lines[] = {
      " select from the following:",
      "",
      "     H = Help",
      "     P = Phonetic search",
      "     L = Leading letters search",
      "     N = Name search       " + bracket + " For these only you",
      "     C = Country search    " + bracket + " may add P to Print",
      "     E = Extract one source" + bracket + " and/or F to File.",
      "     R = Reconfigure the program",
      "     X = eXit to system",
      "",
  };
  console.NormalColours();
  console.MoveTo(12, 1);
  for (const std::string& line : lines) {
    console.Write(line);
    console.LineEnd();
  }
}

}  // namespace shell
