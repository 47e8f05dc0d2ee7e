#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "platform/errors.h"
#include "platform/folded_names.h"
#include "platform/host_paths.h"

namespace platform {
namespace {

// kLinkToNothing: a symbolic link that leads to no file (yet), or into a loop.
enum class Kind { kMissing, kRegular, kDirectory, kLinkToNothing, kOther };

Kind KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return lstat(path.c_str(), &st) == 0 ? Kind::kLinkToNothing : Kind::kMissing;
  }
  if (S_ISREG(st.st_mode)) return Kind::kRegular;
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

bool IsDirectory(const std::string& path) {
  return KindOf(path.empty() ? "." : path) == Kind::kDirectory;
}

struct Match {
  std::string path;
  Kind kind = Kind::kMissing;
};

// The entries of dir that name matches, best first: the exact name, then the folded matches in
// bytewise order. Throws the errno's failure when the directory cannot be read, 76 when it is
// gone.
std::vector<Match> Candidates(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) throw Failure(kPathNotFound);
    throw FailureFromErrno(err);
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = readdir(d)) {
    if (FoldedEqual(e->d_name, name)) names.emplace_back(e->d_name);
  }
  int read_err = errno;
  closedir(d);
  if (read_err != 0) throw Failure(kDeviceIoError);
  std::sort(names.begin(), names.end(), [&name](const std::string& a, const std::string& b) {
    bool a_exact = a == name;
    bool b_exact = b == name;
    if (a_exact != b_exact) return a_exact;
    return a < b;  // std::string compares as unsigned bytes
  });
  std::vector<Match> matches;
  for (std::string& n : names) {
    std::string path = JoinPath(dir, n);
    Kind kind = KindOf(path);
    if (kind != Kind::kMissing) matches.push_back({std::move(path), kind});
  }
  return matches;
}

std::optional<std::string> FirstOfKind(const std::vector<Match>& matches, Kind kind) {
  for (const Match& m : matches) {
    if (m.kind == kind) return m.path;
  }
  return std::nullopt;
}

// FirstOfKind(Candidates(dir, name), kind) without reading the directory when the exact name
// is of the kind: the exact name comes first among the candidates.
std::optional<std::string> FindOfKind(const std::string& dir, const std::string& name, Kind kind) {
  std::string exact = JoinPath(dir, name);
  if (KindOf(exact) == kind) return exact;
  return FirstOfKind(Candidates(dir, name), kind);
}

// The DOS name taken apart: the host directory the components start from and the components,
// each without the points that end it.
struct SplitName {
  std::string start;  // "" is the current directory
  std::vector<std::string> dirs;
  std::string last;
  bool on_drive = false;
};

// One component as the host names it: code page bytes from 0x80 on as their characters in
// UTF-8 when the host names are UTF-8; ASCII as it is.
std::string HostComponent(std::string part, HostNames host_names) {
  if (host_names == HostNames::kBytes) return part;
  if (std::all_of(part.begin(), part.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    return part;
  }
  std::string host;
  for (char c : part) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      host += c;
    } else {
      base::AppendUtf8(base::Cp437ToUnicode(byte), &host);
    }
  }
  return host;
}

// A name that is "~" or begins with "~/" (or "~\\") starts in the user's home directory: the
// rest of the name after the "~" then goes from $HOME, which is taken as it is, never matched
// in another case. "~USER" is a name like any other, and so is "./~/...", the way to a
// directory of that name. nullopt for a name that does not begin so; without a home (HOME
// unset or empty) such a name throws Failure(76).
std::optional<std::string> HomeStart(std::string_view dos_name) {
  if (dos_name.empty() || dos_name[0] != '~') return std::nullopt;
  if (dos_name.size() > 1 && dos_name[1] != '/' && dos_name[1] != '\\') return std::nullopt;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw Failure(kPathNotFound);
  return std::string(home);
}

SplitName Split(const DriveMap& drives, std::string_view dos_name, HostNames host_names) {
  if (dos_name.find('\0') != std::string_view::npos) throw Failure(kBadFileName);
  SplitName split;
  std::string_view rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':') {
    std::optional<std::string> dir = drives.HostDir(rest[0]);
    if (!dir) throw Failure(kBadFileName);
    split.start = *dir;
    split.on_drive = true;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
    split.start.assign(1, '/');  // the host root
  } else if (std::optional<std::string> home = HomeStart(rest)) {
    split.start = std::move(*home);
    rest.remove_prefix(1);
  }
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // "FOO\" names no file; an empty last component stays empty and is refused below.
  parts.push_back(part);
  for (std::string& p : parts) {
    p = HostComponent(std::string(DropTrailingPoints(p)), host_names);
  }
  split.last = parts.back();
  parts.pop_back();
  split.dirs = std::move(parts);
  // Empty, ".", ".." or points only: no file's name.
  if (split.last.find_first_not_of('.') == std::string::npos) throw Failure(kBadFileName);
  return split;
}

// Walks the directories of a split name; a missing one throws 76. A drive without its
// directory throws drive_missing_code instead.
std::string WalkDirectories(const SplitName& split, int drive_missing_code) {
  std::string dir = split.start;
  if (split.on_drive && !IsDirectory(dir)) throw Failure(drive_missing_code);
  for (const std::string& part : split.dirs) {
    std::optional<std::string> next = FindOfKind(dir, part, Kind::kDirectory);
    if (!next) throw Failure(kPathNotFound);
    dir = *next;
  }
  return dir;
}

// Where a name is looked for, for the fatal report: the name as given and the directory it is
// looked up from ("KOO in /home/x/db"); a name from the host's root says it by itself.
std::string PlaceOf(const DriveMap& drives, std::string_view dos_name) {
  std::string place(dos_name);
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    const std::optional<std::string> dir = drives.HostDir(dos_name[0]);
    return dir ? place + " in " + *dir : place;
  }
  if (!dos_name.empty() && (dos_name[0] == '/' || dos_name[0] == '\\')) return place;
  try {
    if (const std::optional<std::string> home = HomeStart(dos_name)) return place + " in " + *home;
  } catch (const Failure&) {
    return place;  // no home to name
  }
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? place + " in " + cwd : place;
}

// Runs one operation on a named file; a failure that does not say where yet names the file.
template <typename Operation>
auto Placed(const DriveMap& drives, std::string_view dos_name, Operation operation)
    -> decltype(operation()) {
  try {
    return operation();
  } catch (Failure& failure) {
    if (failure.where.empty()) failure.where = PlaceOf(drives, dos_name);
    throw;
  }
}

int OpenOrThrow(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure(FailureCodeFromErrno(errno));
  return fd;
}

}  // namespace

HostNames LocaleHostNames() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return HostNames::kBytes;
  const bool utf8 = std::string_view(nl_langinfo_l(CODESET, locale)) == "UTF-8";
  freelocale(locale);
  return utf8 ? HostNames::kUtf8 : HostNames::kBytes;
}

Files::Files(DriveMap drives, HostNames host_names)
    : drives_(std::move(drives)), host_names_(host_names) {}

Files::~Files() = default;

HostNames Files::NamesFor(std::string_view dos_name) const {
  if (host_names_ != HostNames::kFromLocale) return host_names_;
  if (std::all_of(dos_name.begin(), dos_name.end(),
                  [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    return HostNames::kBytes;
  }
  if (!from_locale_) from_locale_ = LocaleHostNames();
  return *from_locale_;
}

std::string Files::Resolve(std::string_view dos_name) const {
  SplitName split = Split(drives_, dos_name, NamesFor(dos_name));
  std::string dir = WalkDirectories(split, kFileNotFound);
  std::optional<std::string> path = FindOfKind(dir, split.last, Kind::kRegular);
  if (!path) throw Failure(kFileNotFound);
  return *path;
}

std::string Files::Place(std::string_view dos_name) const { return PlaceOf(drives_, dos_name); }

std::string Files::ResolveForCreate(std::string_view dos_name) const {
  SplitName split = Split(drives_, dos_name, NamesFor(dos_name));
  std::string dir = WalkDirectories(split, kPathNotFound);
  std::vector<Match> matches = Candidates(dir, split.last);
  if (std::optional<std::string> path = FirstOfKind(matches, Kind::kRegular)) return *path;
  // A link that leads to no file yet: opening for writing follows it.
  if (std::optional<std::string> path = FirstOfKind(matches, Kind::kLinkToNothing)) return *path;
  // A directory, device or pipe has the name.
  if (!matches.empty()) throw Failure(kPathFileAccessError);
  return JoinPath(dir, split.last);
}

bool Files::Exists(std::string_view dos_name) const {
  try {
    Resolve(dos_name);
    return true;
  } catch (const Failure& f) {
    if (f.code == kFileNotFound || f.code == kPathNotFound) return false;
    throw;
  }
}

std::unique_ptr<SequentialFile> Files::OpenSequential(std::string_view dos_name,
                                                      std::size_t block) {
  return Placed(drives_, dos_name, [&] { return OpenHostSequential(Resolve(dos_name), block); });
}

std::unique_ptr<AppendFile> Files::OpenAppend(std::string_view dos_name, const WriteGuard& guard) {
  return Placed(drives_, dos_name,
                [&] { return OpenHostAppend(ResolveForCreate(dos_name), guard); });
}

std::unique_ptr<RandomFile> Files::OpenRandom(std::string_view dos_name, bool writable) {
  return Placed(drives_, dos_name,
                [&] { return OpenHostRandom(Resolve(dos_name), writable); });
}

void Files::Rename(std::string_view from, std::string_view to) {
  Placed(drives_, from, [&] {
    const std::string from_path = Resolve(from);
    std::string to_path;
    try {
      to_path = ResolveForCreate(to);
    } catch (const Failure& f) {
      // A directory has the new name.
      if (f.code == kPathFileAccessError) throw Failure(kFileAlreadyExists);
      throw;
    }
    // The new name is taken in any case of its letters.
    if (KindOf(to_path) != Kind::kMissing) throw Failure(kFileAlreadyExists);
    RenameHost(from_path, to_path);
  });
}

std::unique_ptr<SequentialFile> Files::OpenHostSequential(std::string host_path,
                                                          std::size_t block) {
  const int fd = OpenOrThrow(host_path, O_RDONLY);
  return HostSequentialFile(fd, std::move(host_path), block);
}

std::unique_ptr<AppendFile> Files::OpenHostAppend(std::string host_path,
                                                  const WriteGuard& guard) {
  WriteTarget target = OpenForWriting(host_path, guard, /*readable=*/true, Streams::kRefused);
  return HostAppendFile(target.fd.Release(), std::move(host_path));
}

std::unique_ptr<RandomFile> Files::OpenHostRandom(std::string host_path, bool writable) {
  const int fd = OpenOrThrow(host_path, writable ? O_RDWR : O_RDONLY);
  return HostRandomFile(fd, std::move(host_path));
}

void Files::RenameHost(const std::string& from_path, const std::string& to_path) {
  if (rename(from_path.c_str(), to_path.c_str()) != 0) {
    throw FailureFromErrno(errno);  // EXDEV is 74 "Rename across disks"
  }
}

WholeFiles& Files::whole_files() { return HostWholeFiles(); }

std::string_view DropTrailingPoints(std::string_view component) {
  const std::size_t last = component.find_last_not_of('.');
  if (last == std::string_view::npos) return component;  // ".", "..", points only, or empty
  return component.substr(0, last + 1);
}

std::optional<std::string> FindDirectoryIn(const std::string& host_dir, std::string_view name) {
  try {
    return FindOfKind(host_dir.empty() ? "." : host_dir, std::string(name), Kind::kDirectory);
  } catch (const Failure&) {
    return std::nullopt;  // host_dir cannot be read, or is gone
  }
}

std::optional<std::string> Files::FindInHostDir(const std::string& host_dir,
                                                std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  return FindOfKind(host_dir.empty() ? "." : host_dir, std::string(name), Kind::kRegular);
}

std::optional<std::string> Files::TakenInHostDir(const std::string& host_dir,
                                                 std::string_view name) const {
  const std::vector<Match> matches = Candidates(host_dir.empty() ? "." : host_dir, std::string(name));
  if (matches.empty()) return std::nullopt;
  return matches.front().path;
}

}  // namespace platform
