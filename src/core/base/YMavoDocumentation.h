#pragma once
// Where the documentation lives: MAVO_DOCS (a URL or a path) or a "documentation" folder found by
// walking up from MAVO_DIR, and the URL of one topic in it.

#include <string>

namespace YMavoDocumentation {

/// The documentation's base URL, ending in "/", or empty when no location is known. `warning` gets
/// the text to show the user, or is emptied when there is none. A walk from MAVO_DIR that finds the
/// folder stores its URL in MAVO_DOCS, so later calls (and child processes) take it from there.
std::string baseURL(std::string& warning);

/// "file://" and an absolute path, its bytes percent-encoded outside the unreserved set and "/",
/// so "/opt/docs" gives "file:///opt/docs" (a local file, no host part).
std::string fileURI(const std::string& absolutePath);

/// The base with the topic appended, rid of every double quote, line feed and ";", so the URL can be
/// pasted between double quotes into a MEL statement without changing what it runs.
std::string topicURL(const std::string& base, const std::string& topic);

}  // namespace YMavoDocumentation
