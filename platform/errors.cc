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
    {kOutOfMemory, "Out of memory"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNumber, "Bad file number"},
    {kFileNotFound, "File not found"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

}  // namespace

// The names in the initializers' parentheses are the parameters, not the members, so
// StandardMessage gets the number passed in.
Failure::Failure(int code, Operation operation)
    : code(code), message(StandardMessage(code)), operation(operation) {}

Failure::Failure(int code, std::string message, Operation operation)
    : code(code), message(std::move(message)), operation(operation) {}

// The stored message is used, so a text given to the second constructor appears here in place of
// the standard one.
std::string FailureReport(const Failure& failure) {
  return failure.where.empty() ? failure.message : failure.message + ": " + failure.where;
}

// Returns a string literal and never null, so the Failure constructor can copy it for a number
// outside the table too.
const char* StandardMessage(int code) {
  for (const StandardFailure& f : kStandardFailures) {
    if (f.code == code) return f.message;
  }
  return "Unprintable error";
}

int FailureCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case EISDIR:
      return kPathFileAccessError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    // A used-up quota and a file grown past its size limit also count as a full disk, 61.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EEXIST:
      return kFileAlreadyExists;
    case EXDEV:
      return kRenameAcrossDisks;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kBadFileName;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    case EPIPE:
      return kDeviceFault;
    // An errno not listed above, 0 included, becomes 75, so there is a number for every input.
    default:
      return kPathFileAccessError;
  }
}

Failure FailureFromErrno(int err, Operation operation) {
  return Failure(FailureCodeFromErrno(err), operation);
}

}  // namespace platform
