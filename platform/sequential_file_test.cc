/*
 * Checks that a SequentialFile keeps its position right while blocks are loaded, skipped and
 * jumped between. The file is opened through Files with a block far smaller than the data, so that
 * ordinary takes cross block boundaries.
 */
#include "platform/sequential_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/test_temp_dir.h"

namespace platform {
namespace {

// A file of 1000 bytes, each the low digit of its position, read in blocks of 64.
struct Fixture {
  Fixture() {
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('0' + i % 10);
    dir.Put("F", bytes);
    DriveMap drives;
    drives.Map('B', dir.path());
    files = std::make_unique<Files>(drives);
    file = files->OpenSequential("B:F", 64);
  }
  // Stops early at the physical end, so the result can be shorter than n.
  std::string Take(std::size_t n) {
    std::string out;
    while (n-- > 0 && file->Peek() >= 0) out += static_cast<char>(file->Get());
    return out;
  }
  TempDir dir;
  std::string bytes;
  std::unique_ptr<Files> files;
  std::unique_ptr<SequentialFile> file;
};

TEST(PositionedReadTest, PositionCountsTheBytesTakenAcrossBlocks) {
  Fixture f;
  EXPECT_EQ(0u, f.file->position());
  EXPECT_EQ(f.bytes.substr(0, 100), f.Take(100));
  EXPECT_EQ(100u, f.file->position());
  // After 100 bytes the block from 64 to 127 has 28 left, and skipping them lands on 128.
  f.file->Skip(f.file->Buffered().size());
  EXPECT_EQ(128u, f.file->position());
  EXPECT_EQ(1000u, f.file->Size());
}

TEST(PositionedReadTest, MoveToReadsOnFromThereAndReadAtLeavesTheBuffer) {
  // The moves cover a take across the boundary at 64, one cut short at the end (10 bytes from
  // 990), one starting at the end, and a return from there to 7. Each take is at least 3, so
  // m.take - 2 below cannot wrap.
  const struct {
    uint64_t to;
    std::size_t take;
  } kMoves[] = {{0, 10}, {63, 3}, {64, 70}, {500, 200}, {990, 50}, {1000, 5}, {7, 1000}};
  Fixture f;
  f.Take(30);
  for (const auto& m : kMoves) {
    f.file->MoveTo(m.to);
    EXPECT_EQ(m.to, f.file->position());
    const std::string expected = f.bytes.substr(m.to, m.take);
    // At 1000 nothing is expected, so the first part is empty instead of two bytes.
    const std::size_t first = std::min<std::size_t>(2, expected.size());
    EXPECT_EQ(expected.substr(0, first), f.Take(2)) << m.to;
    // A read at a position elsewhere changes nothing of what is read next.
    char probe[16];
    // Read between two takes, so a change to the buffer or position would show in the second.
    EXPECT_EQ(16u, f.file->ReadAt(200, probe, sizeof probe));
    EXPECT_EQ(f.bytes.substr(200, 16), std::string(probe, 16));
    EXPECT_EQ(expected.substr(first), f.Take(m.take - 2)) << m.to;
    EXPECT_EQ(m.to + expected.size(), f.file->position()) << m.to;
  }
  char tail[16];
  EXPECT_EQ(4u, f.file->ReadAt(996, tail, sizeof tail));  // fewer only at the end
  EXPECT_EQ(0u, f.file->ReadAt(1000, tail, sizeof tail));
}

}  // namespace
}  // namespace platform
