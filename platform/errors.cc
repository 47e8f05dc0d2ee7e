#include "platform/errors.h"

#include <cerrno>
#include <string>
#include <utility>

namespace platform {
namespace {

struct StandardFailure {
  int code;
  const char* message;
};

// The failure numbers the program's file and device operations can end in.
constexpr StandardFailure kStandardFailures[] = {
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {53, "File not found"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

}  // namespace

Failure::Failure(int code, Operation operation)
    : code(code), message(StandardMessage(code)), operation(operation) {}

Failure::Failure(int code, std::string message, Operation operation)
    : code(code), message(std::move(message)), operation(operation) {}

std::string FailureReport(const Failure& failure) {
  return failure.where.empty() ? failure.message : failure.message + ": " + failure.where;
}

const char* StandardMessage(int code) {
  for (const StandardFailure& f : kStandardFailures) {
    if (f.code == code) return f.message;
  }
  return "Unprintable error";
}

int FailureCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return 53;
    case ENOTDIR:
      return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return 70;
    case EISDIR:
      return 75;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EEXIST:
      return 58;
    case EXDEV:
      return 74;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return 64;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 71;
    case EPIPE:
      return 25;
    default:
      return 75;
  }
}

Failure FailureFromErrno(int err, Operation operation) {
  return Failure(FailureCodeFromErrno(err), operation);
}

}  // namespace platform
