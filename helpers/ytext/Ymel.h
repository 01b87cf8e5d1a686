#pragma once

// Text that goes into MEL script: a name or a value taken from a scene or a user can never end
// its string literal and run as script.

#include <string>

/// The text as the body of a double-quoted MEL string: newlines, backslashes and quotes escaped,
/// so that no text can end the literal and run as script.
std::string yMavoMelStringBody(const std::string& text);

/// The text as a whole double-quoted MEL string literal.
std::string yMavoMelQuoted(const std::string& text);
