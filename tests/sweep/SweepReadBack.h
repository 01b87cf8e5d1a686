// What the sweep's exports wrote, opened again as a reader of the file would: each answers empty when the
// file reads whole, else what is wrong with it. A file that was not written (the export refused) reads as
// nothing to check; a file that was written must parse, hold finite points and counts that fit them.
#pragma once

#include <string>

namespace sweep {

// A USD layer as maya-usd writes it: every prim's points, at every time they hold, finite; a curves prim's
// vertex counts summing to its points, a mesh's face counts to its indices and its indices within its points.
std::string readBackUsd(const std::string& path);

// An Alembic archive: every curves object's positions, at every sample, finite, and its vertex counts
// summing to its positions (the exports of the fur and the fibers write curves only).
std::string readBackAlembic(const std::string& path);

}  // namespace sweep
