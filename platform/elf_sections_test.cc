#include "platform/elf_sections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/image_file.h"
#include "platform/test_elf_image.h"
#include "platform/test_temp_dir.h"

namespace platform {
namespace {

TEST(ElfSectionOffsetTest, FindsTheNamedSectionOnlyInAWholeElfImage) {
  const std::string image = MakeElfImage(256, "section bytes", 100, ".appcfg");
  std::string cut_table = image.substr(0, image.size() - 10);
  std::string big_endian = image;
  big_endian[5] = 2;  // EI_DATA: ELFDATA2MSB
  const struct {
    const char* name;
    std::string image;
    const char* section;
    std::optional<std::size_t> offset;
  } kCases[] = {
      {"the section", image, ".appcfg", 256},
      {"another name", image, ".data", std::nullopt},
      {"a name it begins with", image, ".app", std::nullopt},
      {"the section table cut off", cut_table, ".appcfg", std::nullopt},
      {"not little-endian", big_endian, ".appcfg", std::nullopt},
      {"no ELF image", std::string(1000, 'Z'), ".appcfg", std::nullopt},
      {"empty", "", ".appcfg", std::nullopt},
  };
  const TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.offset, ElfSectionOffset(c.image, c.section));
    EXPECT_EQ(c.offset, ElfSectionOffset(ImageFile(dir.Put("image", c.image)), c.section))
        << "read from a file";
  }
}

// A program file padded far beyond its section table (sparse: it takes no room) is read only
// where the table points, so that its size costs nothing.
TEST(ElfSectionOffsetTest, AFileIsReadOnlyWhereTheTablePoints) {
  const TempDir dir;
  const std::string path = dir.Put("padded", MakeElfImage(256, "section bytes", 100, ".appcfg"));
  ASSERT_EQ(0, truncate(path.c_str(), off_t{1} << 36));  // 64 GB
  const ImageFile image(path);
  EXPECT_EQ(uint64_t{1} << 36, image.size());
  EXPECT_EQ(std::optional<std::size_t>(256), ElfSectionOffset(image, ".appcfg"));
  EXPECT_EQ("section", image.Read(256, 7));
  EXPECT_EQ(std::string(3, '\0'), image.Read((uint64_t{1} << 36) - 3, 100)) << "short at the end";
  EXPECT_EQ("", image.Read(uint64_t{1} << 37, 10));
}

}  // namespace
}  // namespace platform
