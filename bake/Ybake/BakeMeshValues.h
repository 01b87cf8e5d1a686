#pragma once
// What the loaders that build meshes from bake scenes share: attribute values read from the frame
// they live in, checks of counts and indices taken from a file, and the grouping entries' child lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScenePlayer.h"

namespace Ybake {
namespace meshvalues {

/// The values an attribute holds in the frame its access names: the play frame for animated data,
/// the static frame otherwise. An attribute whose data do not lie inside that frame counts as empty.
template <typename T>
std::vector<T> valuesOf(SceneFilePlayer& player, const TypedDataAttr<T>* attr) {
    std::vector<T> out;
    if (!attr) return out;
    const Frame& frame =
        (attr->getFlags() & AttrFlags::Animated) ? player.getPlayFrame() : *player.getStaticFrame();
    const std::uint32_t n = attr->getSize(frame);
    // address() checks that all n elements lie in the frame's buffer before any is read.
    if (n == 0 || !attr->address(frame)) return out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(attr->get(frame, i));
    return out;
}

/// Counts and indices taken from a file become unsigned only when every one is usable: counts not
/// negative and adding up to the index list, indices inside the value list they address.
inline bool toCounts(const std::vector<int>& in, std::size_t expectedTotal, std::vector<std::uint32_t>& out) {
    std::uint64_t total = 0;
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0) return false;
        out[i] = static_cast<std::uint32_t>(in[i]);
        total += out[i];
    }
    return total == expectedTotal;
}

inline bool toIndices(const std::vector<int>& in, std::size_t limit, std::vector<std::uint32_t>& out) {
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0 || static_cast<std::size_t>(in[i]) >= limit) return false;
        out[i] = static_cast<std::uint32_t>(in[i]);
    }
    return true;
}

/// Appends a child value to a grouping entry whose `children` array holds the count first. The
/// first child sizes the array for the siblings still to come, this one included; it never grows.
template <typename Entry, typename Value>
void addChild(Entry& entry, Value value, std::size_t stillToCome) {
    if (!entry.children) {
        entry.children = new Value[stillToCome + 1];
        entry.children[0] = 0;
    }
    entry.children[++entry.children[0]] = value;
}

}  // namespace meshvalues
}  // namespace Ybake
