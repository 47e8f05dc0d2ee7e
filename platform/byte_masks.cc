#include "platform/byte_masks.h"

namespace platform {

MaskForms RunnableMaskForms() {
  MaskForms forms;
#if defined(__x86_64__)
  __builtin_cpu_init();  // this may run before the run-time library has asked the processor
  forms.sse2 = true;     // every x86-64 processor has it
  const bool bits = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2");
  forms.avx2 = bits && __builtin_cpu_supports("avx2");
  forms.avx512 =
      bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
  return forms;
}

}  // namespace platform
