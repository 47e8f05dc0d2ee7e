#include "platform/elf_sections.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/test_elf_image.h"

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
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.offset, ElfSectionOffset(c.image, c.section));
  }
}

}  // namespace
}  // namespace platform
