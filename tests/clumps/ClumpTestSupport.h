#pragma once
// Grooms built from given strands, thread-count scopes and message capture for the clump tests.

#include <orvo/Yvec3.h>

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoFur.h"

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

/// Sets the OpenMP thread count while it lives.
class Threads {
public:
    explicit Threads(int count);
    ~Threads();
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int m_saved;
};

/// Collects the error and warning text of the message stream while it lives.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    std::string text();

private:
    std::stringbuf m_error, m_warn;
    std::streambuf* m_oldError;
    std::streambuf* m_oldWarn;
};

}  // namespace clumptest
