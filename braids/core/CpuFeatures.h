#pragma once
// The processor's instruction-set extensions, as the library's kernels that have a wider form
// ask for them at run time.
namespace orvo::trelix {

/// Extensions a kernel may need; combine them with |.
enum CpuFeature : unsigned {
    kCpuAvx = 1u << 0,
    kCpuAvx512F = 1u << 1,
    kCpuAvx512VL = 1u << 2,
    kCpuAvx512DQ = 1u << 3,
};

/// Whether this processor has every extension in `features` (false off x86-64). Safe to call from
/// static initialisers.
bool CpuHas(unsigned features);

}  // namespace orvo::trelix
