// The line scans over sixty-four-byte blocks, for processors with AVX-512BW, BMI2
// and popcnt; its functions alone are built for those features, and
// they run only where the processor reports them.
#include "database/line_scan.h"

#if defined(__x86_64__)
#define QUORBIX_MASK_TARGET QUORBIX_TARGET_AVX512
#include "platform/byte_mask_blocks.h"

#define QUORBIX_LINE_TARGET QUORBIX_MASK_TARGET
#include "database/line_scan_walk.h"

namespace database {

QUORBIX_LINE_FORM(Avx512, platform::BlockForm<platform::Avx512Blocks>)

}  // namespace database
#endif
