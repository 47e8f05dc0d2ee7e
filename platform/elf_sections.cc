#include "platform/elf_sections.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/image_file.h"

namespace platform {
namespace {

// The image's bytes, asked for a stretch at a time: from a string in memory or from a file.
class Bytes {
 public:
  explicit Bytes(std::string_view image) : image_(image), size_(image.size()) {}
  explicit Bytes(const ImageFile& file) : file_(&file), size_(file.size()) {}

  uint64_t size() const { return size_; }
  // Up to count bytes from offset; fewer at the end.
  std::string_view At(uint64_t offset, std::size_t count) {
    if (offset >= size_) return {};
    if (file_ == nullptr) return image_.substr(offset, count);
    held_ = file_->Read(offset, count);
    return held_;
  }

 private:
  std::string_view image_;
  const ImageFile* file_ = nullptr;
  uint64_t size_;
  std::string held_;
};

template <typename T>
bool ReadAt(Bytes& image, uint64_t offset, T* out) {
  const std::string_view bytes = image.At(offset, sizeof(T));
  if (bytes.size() < sizeof(T)) return false;
  std::memcpy(out, bytes.data(), sizeof(T));
  return true;
}

bool ReadSectionHeader(Bytes& image, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr* out) {
  if (index >= header.e_shnum) return false;
  return ReadAt(image, header.e_shoff + uint64_t{index} * header.e_shentsize, out);
}

std::optional<std::size_t> SectionOffset(Bytes& image, std::string_view name) {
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
    // The name and the byte that ends it are all that is read of the names.
    const uint64_t left = names.sh_size - section.sh_name;
    const std::string_view rest =
        image.At(name_at, static_cast<std::size_t>(std::min<uint64_t>(left, name.size() + 1)));
    if (rest.substr(0, rest.find('\0')) != name) continue;
    if (section.sh_type == SHT_NOBITS || section.sh_offset >= image.size()) return std::nullopt;
    return static_cast<std::size_t>(section.sh_offset);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> ElfSectionOffset(std::string_view image, std::string_view name) {
  Bytes bytes(image);
  return SectionOffset(bytes, name);
}

std::optional<std::size_t> ElfSectionOffset(const ImageFile& image, std::string_view name) {
  Bytes bytes(image);
  return SectionOffset(bytes, name);
}

}  // namespace platform
