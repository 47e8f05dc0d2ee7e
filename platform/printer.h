// The printer: the host's print spooler ("lp -s"), fed through a pipe. One job per command.
#ifndef QUORBIX_PLATFORM_PRINTER_H_
#define QUORBIX_PLATFORM_PRINTER_H_

#include <chrono>
#include <memory>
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

// How long a spooler may take to finish a job once its input is closed, and to take more
// bytes while it is being fed, before the printer is given up with failure 24 "Device timeout".
inline constexpr std::chrono::milliseconds kSpoolerTimeout{30'000};

// Spawns "lp -s" through PATH for each job. lp's standard output is discarded, its standard
// error read through a pipe while it runs; the last line it wrote there becomes the "where" of
// a refused job's failure. Nothing is written anywhere else. A terminating signal (see
// platform/signals.h) ends any wait for the spooler with Interrupted; a job not yet fed whole
// is then cancelled. A spooler that takes longer than timeout is killed: Failure(24).
std::unique_ptr<Printer> MakeSpoolerPrinter(std::chrono::milliseconds timeout = kSpoolerTimeout);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_PRINTER_H_
