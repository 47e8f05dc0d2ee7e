// The sections of an executable image, as its own section table names them.
#ifndef QUORBIX_PLATFORM_ELF_SECTIONS_H_
#define QUORBIX_PLATFORM_ELF_SECTIONS_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

class ImageFile;

// The file offset of the section called name in a little-endian ELF64 image; nullopt for
// other bytes, for an image without that section, for a section without bytes in the file,
// and for an image cut short before its section table or the section's start.
std::optional<std::size_t> ElfSectionOffset(std::string_view image, std::string_view name);
// The same for an image in a file, of which only the header, the section table and the
// section names are read: a few kilobytes whatever the file's size. Throws 57 at a read error.
std::optional<std::size_t> ElfSectionOffset(const ImageFile& image, std::string_view name);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_ELF_SECTIONS_H_
