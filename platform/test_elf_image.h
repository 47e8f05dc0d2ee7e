// Test-only: small ELF64 images with one named section, in which a section and the bytes at
// its start can be looked for.
#ifndef QUORBIX_PLATFORM_TEST_ELF_IMAGE_H_
#define QUORBIX_PLATFORM_TEST_ELF_IMAGE_H_

#include <elf.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace platform {

// A small little-endian ELF64 image: at_section lies at section_offset, the file offset of a
// section named section_name, followed by `after` filler bytes, the section names and the
// section table.
inline std::string MakeElfImage(std::size_t section_offset, const std::string& at_section,
                                std::size_t after = 1000, const char* section_name = ".appcfg") {
  std::string image(section_offset, '\0');
  image += at_section;
  image += std::string(after, '.');
  const std::size_t names_offset = image.size();
  const std::string names = std::string("\0", 1) + section_name + '\0' + ".shstrtab" + '\0';
  image += names;
  while (image.size() % 8 != 0) image += '\0';
  const std::size_t table_offset = image.size();

  Elf64_Shdr sections[3] = {};
  sections[1].sh_name = 1;
  sections[1].sh_type = SHT_PROGBITS;
  sections[1].sh_offset = section_offset;
  sections[1].sh_size = 16;
  sections[2].sh_name = static_cast<Elf64_Word>(2 + std::strlen(section_name));
  sections[2].sh_type = SHT_STRTAB;
  sections[2].sh_offset = names_offset;
  sections[2].sh_size = names.size();
  image.append(reinterpret_cast<const char*>(sections), sizeof sections);

  Elf64_Ehdr header = {};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_EXEC;
  header.e_machine = EM_X86_64;
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_shoff = table_offset;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 2;
  std::memcpy(image.data(), &header, sizeof header);
  return image;
}

}  // namespace platform

#endif  // QUORBIX_PLATFORM_TEST_ELF_IMAGE_H_
