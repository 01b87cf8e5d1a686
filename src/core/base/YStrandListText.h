#pragma once

// Strand indices given as text by scripts and users: the words of a command's argument list, or one
// string of them separated by white space. A word that is not a whole decimal integer in the range of
// int names no strand and is skipped, so "abc" or "2.5" never turns into strand 0 or 2.

#include <cstddef>
#include <string>
#include <vector>

namespace YStrandListText {

/// Reads one word as a strand index: an optional sign and one or more decimal digits, nothing else, the
/// value within int. False (and `index` untouched) for anything else. Reads exactly `length` bytes.
bool parseIndex(const char* text, std::size_t length, int& index);

/// The indices of the words that are integers, in the order given; the others are skipped.
std::vector<int> indicesOfWords(const std::vector<std::string>& words);

/// The indices of a white-space-separated text (spaces, tabs, line ends), as `indicesOfWords` reads
/// them. Reads exactly `length` bytes; no terminator is needed.
std::vector<int> indicesOfText(const char* text, std::size_t length);

}  // namespace YStrandListText
