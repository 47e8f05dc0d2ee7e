// For tests: the file layer with planned failures. Every file it opens is wrapped so that its
// reads, writes and closes are checked against the plan first; the opening and renaming are
// checked once the names have been resolved, as a host failure would come.
#ifndef QUORBIX_DOUBLES_FAULTY_FILES_H_
#define QUORBIX_DOUBLES_FAULTY_FILES_H_

#include "doubles/fault_plan.h"
#include "platform/files.h"

namespace doubles {

using platform::AppendFile;
using platform::Files;
using platform::RandomFile;
using platform::SequentialFile;
using platform::WriteGuard;

// The whole-file steps checked against the plan before each is taken.
class PlannedWholeFiles : public platform::WholeFiles {
 public:
  explicit PlannedWholeFiles(FaultPlan& plan) : plan_(plan) {}

 protected:
  void BeforeStep(platform::FileStep step, const std::string& host_path) override;

 private:
  FaultPlan& plan_;
};

class FaultyFiles : public Files {
 public:
  using Files::Files;
  FaultPlan& faults() { return plan_; }  // read at every checked operation, rules may change

  // Every step of a whole-file read or replacement checked against the plan first.
  platform::WholeFiles& whole_files() override { return whole_files_; }

 protected:
  std::unique_ptr<SequentialFile> OpenHostSequential(std::string host_path,
                                                     std::size_t block) override;
  std::unique_ptr<AppendFile> OpenHostAppend(std::string host_path,
                                             const WriteGuard& guard) override;
  std::unique_ptr<RandomFile> OpenHostRandom(std::string host_path, bool writable) override;
  void RenameHost(const std::string& from_path, const std::string& to_path) override;

 private:
  FaultPlan plan_;
  PlannedWholeFiles whole_files_{plan_};
};

}  // namespace doubles

#endif  // QUORBIX_DOUBLES_FAULTY_FILES_H_
