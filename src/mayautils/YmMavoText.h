#pragma once

// Scene values written into script, JSON or RIB text go through these, so that a name or a value can
// never end its literal and run, or change the text around it.

#include <ytext/Ymel.h>

#include <string>

/// The text as a double-quoted JSON string: quotes, backslashes and control characters escaped
/// (bytes from 0x80 up pass unchanged, so UTF-8 stays UTF-8).
std::string yMavoJsonQuoted(const std::string& text);
