#pragma once

// A colour given as text by the tool settings: three decimal numbers, each ended by one separator
// character ("0,1,0", "0.26 1 0.64").

#include <cstddef>

namespace YColourText {

/// Reads red, green and blue into `rgb`: each a decimal number (as strtod reads one, without leading
/// blanks), followed by exactly one separator character, the last one optionally at the end of the text.
/// False, with `rgb` untouched, when a number is missing, not finite or not followed by a single
/// separator. Reads exactly `length` bytes; no terminator is needed.
bool parseRgb(const char* text, std::size_t length, float rgb[3]);

}  // namespace YColourText
