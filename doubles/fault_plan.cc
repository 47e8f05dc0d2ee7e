/*
 * Records each file step, then throws for the first matching rule that is due.
 */
#include "doubles/fault_plan.h"

#include "platform/errors.h"

namespace doubles {

void FaultPlan::Check(Op op, const std::string& host_path) {
  steps.push_back({op, host_path});
  for (Rule& rule : rules) {
    if (rule.op != op) continue;
    if (!rule.name_part.empty() && host_path.find(rule.name_part) == std::string::npos) continue;
    if (rule.after > 0) {
      --rule.after;
      continue;
    }
    if (rule.times < 0) continue;  // used up
    // With times at 2, the second firing stores -1, because 0 means for ever.
    if (rule.times > 0 && --rule.times == 0) rule.times = -1;
    throw platform::Failure(rule.code);
  }
}

}  // namespace doubles
