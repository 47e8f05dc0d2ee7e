// The DOS-style file layer: names with an optional drive prefix ("B:KOO") and paths, resolved
// case-insensitively against the host directories, and the four ways the program uses files.
// Every host error becomes a Failure with its number and standard message; a failure to open,
// read or rename a file also says where (the name and the directory it was looked for in).
#ifndef QUORBIX_PLATFORM_FILES_H_
#define QUORBIX_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Drive letters A to Z to host directories. A name without a drive prefix is looked up from
// the current directory. By default drive X is the directory "drives/X" (any case) under the
// current directory at start-up, typically a symbolic link to the medium in hand.
// A drive whose directory does not exist is a drive without a disk: opening a file on it fails
// with 53 "File not found" (so the disk prompt can ask again), creating one with 76.
class DriveMap {
 public:
  DriveMap();  // the default rule above, relative to the current directory
  void Map(char letter, std::string host_dir);
  // The host directory of a drive letter (either case); nullopt for a letter outside A-Z.
  std::optional<std::string> HostDir(char letter) const;

 private:
  std::string base_;  // "drives" under the start-up directory
  std::vector<std::pair<char, std::string>> mapped_;
};

// Test-only: makes chosen operations fail with a chosen failure number.
struct FaultPlan {
  enum class Op { kOpen, kRead, kWrite, kRename, kClose };
  struct Rule {
    Op op;
    std::string name_part;  // matches host paths containing this text; empty matches all
    int code;               // the failure number to raise
    int after = 0;          // let this many matching operations pass first
    int times = 0;          // then fire this many times and pass again; 0 fires for ever
  };
  std::vector<Rule> rules;
  // Throws the Failure of the first rule that fires for this operation on this path.
  void Check(Op op, const std::string& host_path);
};

// A file read forwards in large blocks (the data channel): each read from the disk fetches up
// to kBufferSize bytes, so a scan costs few system calls. The old 2048-byte disk buffer was
// never visible: every result and prompt is the same whatever the size.
class SequentialFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr uint8_t kEndMark = 26;  // Ctrl-Z ends a text file
  // block: the bytes of one read; tests make it small to put block boundaries anywhere.
  SequentialFile(int fd, std::string host_path, FaultPlan* faults,
                 std::size_t block = kBufferSize);
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  // The next byte, or -1 at the physical end.
  int Peek() { return pos_ < len_ || Fill() ? buffer_[pos_] : -1; }
  // Takes the next byte, or -1 at the physical end.
  int Get() { return pos_ < len_ || Fill() ? buffer_[pos_++] : -1; }
  // No byte left, or the next byte is the end mark.
  bool AtEnd() {
    const int next = Peek();
    return next < 0 || next == kEndMark;
  }
  // The bytes read ahead and not yet taken; empty only at the physical end. Skip takes n of
  // them (n no more than the size of the last Buffered view).
  std::string_view Buffered() {
    if (pos_ == len_) Fill();
    return std::string_view(reinterpret_cast<const char*>(buffer_.get()) + pos_, len_ - pos_);
  }
  void Skip(std::size_t n) { pos_ += n; }
  const std::string& host_path() const { return host_path_; }

 private:
  bool Fill();
  int fd_;
  std::string host_path_;
  FaultPlan* faults_;
  std::size_t block_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
};

// A text file opened for appending. Writing starts over the first byte 26 among the file's
// last 128 bytes (the end mark of its last close), else at its end. Written bytes collect in
// memory up to kWriteBuffer bytes and reach the file then, at Flush and at Close, and at
// FlushIfDue once they have waited kWriteDelayNs.
class AppendFile {
 public:
  static constexpr std::size_t kWriteBuffer = 8192;
  static constexpr int64_t kWriteDelayNs = 100'000'000;  // 100 ms
  AppendFile(int fd, std::string host_path, FaultPlan* faults);
  ~AppendFile();  // flushes what it can and closes, without an end mark, if Close was not called
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  void Write(std::string_view bytes);
  void Flush();
  // Flushes when the oldest byte not yet written has waited kWriteDelay (one look at the clock).
  void FlushIfDue();
  // Writes one byte 26 when end_mark is set, flushes and closes.
  void Close(bool end_mark);
  const std::string& host_path() const { return host_path_; }

 private:
  void WriteOut(std::string_view bytes);
  std::string pending_;
  int64_t pending_since_ns_ = 0;  // monotonic time of the oldest pending byte
  unsigned due_checks_ = 0;
  int fd_;
  std::string host_path_;
  FaultPlan* faults_;
};

// A file read (and optionally written) at byte positions, counted from 1.
class RandomFile {
 public:
  RandomFile(int fd, std::string host_path, FaultPlan* faults);
  ~RandomFile();
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;
  // Exactly count bytes from position; a file that ends first throws Failure(62).
  std::string Read(int64_t position, std::size_t count);
  void Write(int64_t position, std::string_view bytes);
  int64_t Size();
  const std::string& host_path() const { return host_path_; }

 private:
  int fd_;
  std::string host_path_;
  FaultPlan* faults_;
};

// DOS names: an optional drive prefix "X:", then components separated by '/' or '\\'. A
// name starting with a separator is absolute: from the drive's directory with a prefix, from
// the host's root without. Each component is looked up in its host directory afresh on every
// call: an exact byte match first, else a match that folds only the letters a-z onto A-Z (the
// bytewise-smallest such name when there are several). One trailing '.' of a component is
// dropped ("SMITH." names the file "smith"). Directories on the way only match directories;
// the last component only matches regular files.
class Files {
 public:
  explicit Files(DriveMap drives = DriveMap());

  // The host path of an existing regular file. Throws Failure(53) when the file is missing,
  // Failure(76) when a directory on the way is missing.
  std::string Resolve(std::string_view dos_name) const;
  // The host path for a file that may not exist yet: an existing match, or the last name as
  // given inside its existing directory. Throws Failure(76) when the directory is missing,
  // Failure(75) when the name is taken by a directory or another file that is not regular.
  std::string ResolveForCreate(std::string_view dos_name) const;
  bool Exists(std::string_view dos_name) const;

  std::unique_ptr<SequentialFile> OpenSequential(
      std::string_view dos_name, std::size_t block = SequentialFile::kBufferSize);
  // Creates a missing file. The file stays locked against other runs (an exclusive flock)
  // while it is open; one that another process holds throws Failure(55) and is left as it was.
  std::unique_ptr<AppendFile> OpenAppend(std::string_view dos_name);
  std::unique_ptr<RandomFile> OpenRandom(std::string_view dos_name, bool writable);
  // Throws Failure(53) when from is missing, Failure(58) when to exists already.
  void Rename(std::string_view from, std::string_view to);

  FaultPlan& faults() { return faults_; }  // test-only
  const DriveMap& drives() const { return drives_; }

 private:
  void RenameHere(std::string_view from, std::string_view to);
  DriveMap drives_;
  FaultPlan faults_;
};

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILES_H_
