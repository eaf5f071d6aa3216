/*
 * Asks the processor once for both AVX-512 extensions the wide kernel needs and remembers the
 * answer; builds without the kernel report false.
 */
#include "BlowFish/WideEcb.h"

namespace HVX::BlowFish::WideEcb {

bool Available()
{
#if defined(__x86_64__) && defined(HVX_WIDE_ECB)
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
#else
    return false;
#endif
}

} // namespace HVX::BlowFish::WideEcb
