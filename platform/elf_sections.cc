#include "platform/elf_sections.h"

#include <elf.h>

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

template <typename T>
bool ReadAt(std::string_view image, uint64_t offset, T* out) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(out, image.data() + offset, sizeof(T));
  return true;
}

bool ReadSectionHeader(std::string_view image, const Elf64_Ehdr& header, unsigned index,
                       Elf64_Shdr* out) {
  if (index >= header.e_shnum) return false;
  return ReadAt(image, header.e_shoff + uint64_t{index} * header.e_shentsize, out);
}

}  // namespace

std::optional<std::size_t> ElfSectionOffset(std::string_view image, std::string_view name) {
  Elf64_Ehdr header;
  if (!ReadAt(image, 0, &header)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr)) {
    return std::nullopt;
  }
  Elf64_Shdr names;
  if (!ReadSectionHeader(image, header, header.e_shstrndx, &names)) return std::nullopt;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadSectionHeader(image, header, i, &section)) return std::nullopt;
    const uint64_t name_at = names.sh_offset + section.sh_name;
    if (names.sh_size <= section.sh_name || name_at >= image.size()) continue;
    const std::string_view rest = image.substr(name_at, names.sh_size - section.sh_name);
    if (rest.substr(0, rest.find('\0')) != name) continue;
    if (section.sh_type == SHT_NOBITS || section.sh_offset >= image.size()) return std::nullopt;
    return static_cast<std::size_t>(section.sh_offset);
  }
  return std::nullopt;
}

}  // namespace platform
