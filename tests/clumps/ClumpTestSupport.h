#pragma once
// Grooms built from given strands for the clump tests, with the shared thread and message scopes.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "YMavoFur.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/OmpThreads.h"

namespace clumptest {

using V3 = Yvec3<float>;
using Strand = std::vector<V3>;

/// A fur holding the given strands (all of one vertex count), all enabled, on an empty surface.
std::unique_ptr<YMavoFur> furOf(const std::vector<Strand>& strands);
/// Sets or clears the strand's root-enabled bit.
void setEnabled(YMavoFur& fur, std::size_t k, bool on);

/// n vertices from root along step.
Strand line(std::size_t n, const V3& root, const V3& step);
/// A gently bent strand of n vertices and about the given length from root, rising along y.
Strand bent(std::size_t n, const V3& root, float length, float bend);

/// Strands in `groups` blobs: each group's roots spread (normal, sigma) around its centre, tips
/// along +y, n vertices. Strand order interleaves the groups at random; groupOf gets each
/// strand's group.
std::vector<Strand> blobs(std::size_t count, std::size_t n, const std::vector<V3>& centres, float sigma,
                          unsigned seed, std::vector<int>* groupOf = nullptr,
                          const V3& sigmaScale = V3(1, 1, 1));

using Threads = mavotest::OmpThreads;
using mavotest::MessageCapture;

}  // namespace clumptest
