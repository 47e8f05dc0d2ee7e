#include "base/screen_model.h"

#include <string>

#include <gtest/gtest.h>

#include "base/test_screen_rows.h"

namespace base {
namespace {

TEST(ScreenModelTest, LineEndOnRow24ScrollsRowsOneTo24Only) {
  ScreenModel screen;
  screen.MoveTo(25, 1);
  screen.Write("status");
  screen.MoveTo(1, 1);
  for (int i = 1; i <= 30; ++i) {
    screen.Write("line " + std::to_string(i));
    screen.LineEnd();
  }
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ("line 8", rows[0]);
  EXPECT_EQ("line 30", rows[22]);
  EXPECT_EQ("", rows[23]);
  EXPECT_EQ("status", rows[24]);
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(7u, screen.scrolls());
}

TEST(ScreenModelTest, AFullRowWrapsOnlyAtTheNextCharacter) {
  ScreenModel screen;
  screen.MoveTo(24, 1);
  screen.Write(std::string(80, 'a'));
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(81, screen.col());
  EXPECT_EQ(0u, screen.scrolls());
  screen.Write("b");
  EXPECT_EQ(1u, screen.scrolls());
  EXPECT_EQ("b", ScreenRows(screen)[23]);
  EXPECT_EQ(std::string(80, 'a'), ScreenRows(screen)[22]);
}

TEST(ScreenModelTest, TheStatusRowNeverWrapsOrScrolls) {
  ScreenModel screen;
  screen.MoveTo(25, 75);
  screen.Write("0123456789");
  EXPECT_EQ("012345", ScreenRows(screen)[24].substr(74));  // columns 75 to 80
  EXPECT_EQ(0u, screen.scrolls());
  screen.LineEnd();
  EXPECT_EQ(25, screen.row());
}

TEST(ScreenModelTest, ClearsKeepOrBlankTheStatusRowInTheCurrentColours) {
  ScreenModel screen;
  screen.MoveTo(25, 1);
  screen.Write("status");
  screen.MoveTo(3, 3);
  screen.Write("text");
  screen.SetAttr(kAttrInverse);
  screen.ClearText();
  EXPECT_EQ("status", ScreenRows(screen)[24]);
  EXPECT_EQ("", ScreenRows(screen)[2]);
  EXPECT_EQ(kAttrInverse, screen.At(3, 3).attr);
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.col());
  screen.ClearAll();
  EXPECT_EQ("", ScreenRows(screen)[24]);
  EXPECT_EQ(kAttrInverse, screen.At(25, 80).attr);
}

TEST(ScreenModelTest, ControlBytesAndColours) {
  ScreenModel screen;
  screen.Write(std::string("a\rb\nc\0d", 7));
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ("a", rows[0]);
  EXPECT_EQ("b", rows[1]);
  EXPECT_EQ("cd", rows[2]);  // byte 0 shows nothing
  screen.SetColours(16, 7);
  EXPECT_EQ(kAttrBlinkInverse, screen.attr());
  screen.SetColours(23, 0);
  EXPECT_EQ(kAttrBlinkNormal, screen.attr());
  screen.MoveTo(99, -4);
  EXPECT_EQ(25, screen.row());
  EXPECT_EQ(1, screen.col());
}

}  // namespace
}  // namespace base
