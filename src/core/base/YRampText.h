#pragma once

// Ramp text of the tool options: comma-separated triples of value, position and interpolation code
// ("1,0,2,0,1,2"), as the tool-settings windows write them.

#include "YsplineAttr.h"

#include <cstddef>

namespace YRampText {

/// The keys of a ramp text, keyed by position: a later triple at the same position replaces the earlier
/// one, a trailing group of fewer than three numbers is dropped, and empty pieces between commas do not
/// count (as the host's split drops them), and a triple whose value or position is not finite is no key. Numbers are read as the host reads them: a leading decimal
/// number, 0 when there is none. Reads exactly `length` bytes of `text`; no terminator is needed.
YsplineAttr::Keys parse(const char* text, std::size_t length);

/// The spline of a ramp text; an empty text gives `emptyDefault` when one is given, else no keys.
void parse(const char* text, std::size_t length, YsplineAttr& spline, const char* emptyDefault = nullptr);

}  // namespace YRampText
