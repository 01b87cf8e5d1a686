#include "core/CpuFeatures.h"

namespace orvo::trelix {

namespace {

unsigned DetectedFeatures() {
    unsigned have = 0;
#if defined(__x86_64__)
    // The feature table may not be filled yet when static initialisers run.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) have |= kCpuAvx;
    if (__builtin_cpu_supports("avx512f")) have |= kCpuAvx512F;
    if (__builtin_cpu_supports("avx512vl")) have |= kCpuAvx512VL;
    if (__builtin_cpu_supports("avx512dq")) have |= kCpuAvx512DQ;
#endif
    return have;
}

}  // namespace

bool CpuHas(unsigned features) {
    static const unsigned have = DetectedFeatures();
    return (have & features) == features;
}

}  // namespace orvo::trelix
