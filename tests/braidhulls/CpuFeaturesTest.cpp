// The processor check the wide kernels share.
#include <gtest/gtest.h>

#include "core/CpuFeatures.h"

namespace {

using namespace orvo::trelix;

TEST(CpuFeatures, EachExtensionAsTheProcessorReportsItAndCombinationsNeedAll) {
    EXPECT_TRUE(CpuHas(0));
#if defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ(CpuHas(kCpuAvx), bool(__builtin_cpu_supports("avx")));
    EXPECT_EQ(CpuHas(kCpuAvx512F), bool(__builtin_cpu_supports("avx512f")));
    EXPECT_EQ(CpuHas(kCpuAvx512VL), bool(__builtin_cpu_supports("avx512vl")));
    EXPECT_EQ(CpuHas(kCpuAvx512DQ), bool(__builtin_cpu_supports("avx512dq")));
#else
    EXPECT_FALSE(CpuHas(kCpuAvx));
    EXPECT_FALSE(CpuHas(kCpuAvx512F));
#endif
    const unsigned all[] = {kCpuAvx, kCpuAvx512F, kCpuAvx512VL, kCpuAvx512DQ};
    for (unsigned a : all)
        for (unsigned b : all) EXPECT_EQ(CpuHas(a | b), CpuHas(a) && CpuHas(b)) << a << " " << b;
    EXPECT_EQ(CpuHas(kCpuAvx512F | kCpuAvx512VL | kCpuAvx512DQ),
              CpuHas(kCpuAvx512F) && CpuHas(kCpuAvx512VL) && CpuHas(kCpuAvx512DQ));
}

}  // namespace
