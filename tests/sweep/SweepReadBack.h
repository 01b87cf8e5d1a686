// What the sweep's exports wrote, opened again through the tests' read-back check: each answers empty when
// the file reads whole, else what is wrong with it. A file that was not written (the export refused) reads
// as nothing to check; a file that was written must parse, hold finite values and counts that fit them.
#pragma once

#include <string>

struct AtNode;

namespace sweep {

// A USD layer as maya-usd writes it, every geometry prim at every time it holds.
std::string readBackUsd(const std::string& path);

// An Alembic archive, every curves object at every sample (the exports of the fur and the fibers write
// curves only).
std::string readBackAlembic(const std::string& path);

// The RIB text a RenderMan export wrote, its procedural's render archive read back with it.
std::string readBackRib(const std::string& text);

// The render archive an MtoA export put into its procedural node's args.
std::string readBackArchive(const std::string& args);

// The braid procedural's arguments an MtoA file export put on its node.
std::string readBackBraidArguments(const AtNode* node);

// A curves node of braid fibers: the interactive export's node, the braid procedural's expansion.
std::string readBackBraidCurves(const AtNode* node);

}  // namespace sweep
