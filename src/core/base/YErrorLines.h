#pragma once
// Where the one-line "ERROR: ..." reports of the buffer and name-value map code go.

#include <string>

namespace ybase {

/// Receives each report line, "ERROR: " and the text, without its newline.
using ErrorLineSink = void (*)(const std::string& line);

/// Sends every later report line to `sink` (null: standard error, the default) and returns the
/// sink that was set. Programs that refuse outside data by the million (fuzzing) silence them here.
ErrorLineSink setErrorLineSink(ErrorLineSink sink);

}  // namespace ybase
