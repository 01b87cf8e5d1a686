#pragma once
// The read-back check of the render archive and of RIB text (mavotest/ReadBack.h holds the Alembic and
// USD sides). A library of its own, since it links the render archive library, which a program that
// links the USD plug-in parts must not take twice.
//
// The render archive is the flat name-value string a fur node's procedural takes (the RIB procedural's
// data, the Arnold procedural's "args", the archive file ymMavoIO writes). It is read back through the
// archive's own map reader and checked for: text that does not parse, a string cut short (a key that
// every archive carries missing), counts out of the reader's bounds, per-sample lists that do not hold
// one entry a motion sample, guide curves whose points do not fit their counts at a sample, strand
// vertices that do not fit the strands, values that are not finite, and a groom file it names that is
// missing or does not read. Its object is the fur node's DAG path.
//
// RIB text is read request by request: every string and array must be closed, attribute blocks
// balanced; a "Procedural" call holds its kind, its arguments and a finite six-value bound, and its
// "yrMavo.so" data is checked as a render archive; "Curves" and "Points" calls hold points that fit
// their vertex counts, primitive variables that fit their class, finite values. Its objects are the
// names the attribute blocks give ("identifier" "name").
#include <string>

#include "mavotest/ReadBack.h"

namespace mavotest {

/// Checks the render archive string `text`; `source` names it in each fault.
ReadBack readBackArchiveText(const std::string& text, const std::string& source);

/// Reads the render archive file at `path` (as ymMavoIO writes it) and checks it.
ReadBack readBackArchive(const std::string& path);

/// Checks the RIB text `text`; `source` names it in each fault.
ReadBack readBackRibText(const std::string& text, const std::string& source);

/// Reads the RIB file at `path` and checks it.
ReadBack readBackRib(const std::string& path);

}  // namespace mavotest
