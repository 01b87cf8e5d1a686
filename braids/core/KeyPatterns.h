#pragma once
// Wildcard patterns over text keys (in practice Maya DAG paths of braid curves): matching them,
// and computing short patterns that name a selection among all keys.
//
// Characters compare by class only: '|' is its own class, each digit and each letter
// (case-sensitive) its own, and every other byte one shared class. A pattern's '*'-separated
// segments must occur in the key in order, the first anywhere (a pattern acts as if it began
// with '*'), each at its first occurrence after the previous one; without a final '*' the last
// segment's first occurrence must end the key. So "abc" matches "xabc" but not "abcabc".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo::trelix {

/// The given index of every key some pattern matches, each once, in the order of the sorted keys.
void MatchPatternsInKeys(std::vector<std::uint64_t>& result, const char* const* patterns, std::size_t numPatterns,
                         const char* const* keys, std::size_t numKeys);

/// Appends patterns that together match the selected keys of the universe (a universe key is
/// selected when an equal key is in the selection). Patterns are prefixes of universe keys, exact
/// or followed by '*'. Because matching is not anchored at the key's start, a pattern also
/// matches a universe key in which it occurs after the start (as "|a|c1" does in "|x|a|c1").
void ComputeCommonRadixes(std::vector<std::string>& result, const char* const* universe, std::size_t numUniverse,
                          const char* const* selection, std::size_t numSelection);

}  // namespace orvo::trelix
