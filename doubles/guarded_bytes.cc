/*
 * Maps whole pages for a copy of the bytes, bars all access to the last page and sets the copy
 * flush against it; the destructor unmaps everything, guard included.
 */
#include "doubles/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace doubles {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "GuardedBytes: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

}  // namespace

GuardedBytes::GuardedBytes(std::string_view bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages, plus the guard: with 4096-byte pages, 5000 bytes take 8192 + 4096 =
  // 12288, and the copy starts at 3192. Empty input maps the guard alone.
  size_ = (bytes.size() + page - 1) / page * page + page;
  void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) Fail("no memory for the guarded bytes");
  base_ = static_cast<char*>(base);
  if (mprotect(base_ + size_ - page, page, PROT_NONE) != 0) Fail("no guard page");
  data_ = base_ + size_ - page - bytes.size();
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  length_ = bytes.size();
}

GuardedBytes::~GuardedBytes() { munmap(base_, size_); }

}  // namespace doubles
