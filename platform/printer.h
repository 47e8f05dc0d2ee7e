// The printer: the host's print spooler ("lp -s"), fed through a pipe. One job per command.
#ifndef QUORBIX_PLATFORM_PRINTER_H_
#define QUORBIX_PLATFORM_PRINTER_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends bytes (code page 437, CR LF line ends) to the current job, starting one if none is
  // open. A spooler that cannot be started or refuses the bytes throws Failure (a device kind).
  virtual void Write(std::string_view bytes) = 0;
  // Ends the current job, if any, and waits for the spooler; a refused job throws Failure.
  virtual void EndJob() = 0;
};

// What the spooler is fed. The program's lines are code page 437; CUPS's text filters read a
// job as UTF-8, so an ordinary queue gets UTF-8 (each byte as the glyph the screen shows, CR,
// LF, form feed and tab as they are). A raw queue to an old printer of the code page takes the
// bytes as they are: QUORBIX_PRINT_CHARSET=cp437.
enum class PrintCharset { kUtf8, kCp437 };
// The charset that the value of QUORBIX_PRINT_CHARSET (nullptr when unset) asks for: "cp437" in
// any case is kCp437, anything else kUtf8.
PrintCharset PrintCharsetOf(const char* value);
// The charset the environment asks for.
PrintCharset PrintCharsetOfEnvironment();
// The job's bytes for the charset: REQUIRES bytes are code page 437.
std::string PrintedBytes(std::string_view bytes, PrintCharset charset);

// How long a spooler may take to finish a job once its input is closed, and to take more
// bytes while it is being fed, before the printer is given up with failure 24 "Device timeout".
inline constexpr std::chrono::milliseconds kSpoolerTimeout{30'000};

// Spawns "lp -s" through PATH for each job and feeds it PrintedBytes of what is written. lp's
// standard output is discarded, its standard error read through a pipe while it runs; the last
// line it wrote there becomes the "where" of a refused job's failure. Nothing is written
// anywhere else. A missing lp is Failure(kDeviceUnavailable) naming the package that brings it
// (cups-client). A terminating signal (see platform/signals.h) ends any wait for the spooler
// with Interrupted; a job not yet fed whole is then cancelled. A spooler that takes longer than
// timeout is killed: Failure(24).
std::unique_ptr<Printer> MakeSpoolerPrinter(std::chrono::milliseconds timeout = kSpoolerTimeout,
                                            PrintCharset charset = PrintCharset::kUtf8);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_PRINTER_H_
