// For tests: the file operations that are to fail, and with which failure.
#ifndef QUORBIX_DOUBLES_FAULT_PLAN_H_
#define QUORBIX_DOUBLES_FAULT_PLAN_H_

#include <string>
#include <vector>

#include "platform/whole_file.h"

namespace doubles {

// Makes chosen operations fail with a chosen failure number.
struct FaultPlan {
  using Op = platform::FileStep;
  struct Rule {
    Op op;
    std::string name_part;  // matches host paths containing this text; empty matches all
    int code;               // the failure number to raise
    int after = 0;          // let this many matching operations pass first
    int times = 0;          // then fire this many times and pass again; 0 fires for ever
  };
  std::vector<Rule> rules;
  // Every operation checked, in order, whether a rule fired for it or not: the steps that a
  // campaign fails one by one.
  struct Step {
    Op op;
    std::string host_path;
  };
  std::vector<Step> steps;
  // Records the step, then throws the Failure of the first rule that fires for it.
  void Check(Op op, const std::string& host_path);
};

}  // namespace doubles

#endif  // QUORBIX_DOUBLES_FAULT_PLAN_H_
