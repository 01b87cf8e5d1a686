#pragma once
// CV storage shared by curves and surfaces, under the value types' owned-or-borrowed rule
// (orvo/detail/Ystorage.h): owned when the capacity is positive, borrowed (never freed) when it is
// negative.

#include <orvo/Yvec3.h>
#include <orvo/detail/Ystorage.h>

#include <algorithm>
#include <cstdint>

namespace ynurbs_internal {

// Makes room for n CVs, keeping the first `keep` ones; the others are zero-filled when asked.
// True when new storage was taken (a borrowed block is dropped, not freed).
inline bool growcvs(Yvec3<double>*& cvs, std::int32_t& capacity, int n, int keep, bool zerofill) {
    keep = std::max(0, std::min(keep, n));
    const bool fresh = yvalues_internal::ystorage_grow(cvs, capacity, n, keep, n);
    if (zerofill) std::fill(cvs + keep, cvs + n, Yvec3<double>(0.0, 0.0, 0.0));
    return fresh;
}

// Copies n CVs from c, writing only from the first difference on; true when any differed. Only the first
// `held` CVs hold values (a stack block or a reserved capacity holds none): those past them are written
// without being read.
inline bool copycvs(Yvec3<double>* cvs, const Yvec3<double>* c, int n, int held) {
    if (c == nullptr || c == cvs) return false;
    const int compared = std::max(0, std::min(n, held));
    int i = 0;
    while (i < compared && cvs[i] == c[i]) ++i;
    if (i == n) return false;
    std::copy(c + i, c + n, cvs + i);
    return true;
}

}  // namespace ynurbs_internal
