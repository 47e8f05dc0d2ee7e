// The printer: the host's print spooler ("lp -s"), fed through a pipe. One job per command.
#ifndef QUORBIX_PLATFORM_PRINTER_H_
#define QUORBIX_PLATFORM_PRINTER_H_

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

// Spawns "lp -s" through PATH for each job; lp's own output goes to a log file, never the tty.
std::unique_ptr<Printer> MakeSpoolerPrinter();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_PRINTER_H_
