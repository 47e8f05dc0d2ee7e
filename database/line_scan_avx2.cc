// The line scans over thirty-two-byte blocks, for processors with AVX2, BMI2 and
// popcnt; its functions alone are built for those features, and
// they run only where the processor reports them.
#include "database/line_scan.h"

#if defined(__x86_64__)
#define QUORBIX_MASK_TARGET QUORBIX_TARGET_AVX2
#include "platform/byte_mask_blocks.h"

#define QUORBIX_LINE_TARGET QUORBIX_MASK_TARGET
#include "database/line_scan_walk.h"

namespace database {

QUORBIX_LINE_FORM(Avx2, platform::BlockForm<platform::Avx2Blocks>)

}  // namespace database
#endif
