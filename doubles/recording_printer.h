// A printer for tests: keeps every byte sent, job by job.
#ifndef QUORBIX_DOUBLES_RECORDING_PRINTER_H_
#define QUORBIX_DOUBLES_RECORDING_PRINTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace doubles {

class RecordingPrinter : public platform::Printer {
 public:
  void Write(std::string_view bytes) override {
    // A job begins at its first Write, even an empty one, not at EndJob, so repeated EndJob calls
    // add no empty jobs.
    if (!in_job_) jobs_.emplace_back();
    in_job_ = true;
    jobs_.back() += bytes;
  }
  void EndJob() override { in_job_ = false; }
  const std::vector<std::string>& jobs() const { return jobs_; }
  // Joins the jobs in order with nothing between them, so job boundaries show only in jobs().
  std::string all() const {
    std::string text;
    for (const std::string& job : jobs_) text += job;
    return text;
  }

 private:
  std::vector<std::string> jobs_;
  bool in_job_ = false;
};

}  // namespace doubles

#endif  // QUORBIX_DOUBLES_RECORDING_PRINTER_H_
