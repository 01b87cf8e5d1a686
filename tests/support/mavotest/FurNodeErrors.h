#pragma once
// Errors the fur node rightly writes in tests whose scene lacks something on purpose, as parts of the
// lines the node and the core libraries write: tests expect them by these texts.

namespace mavotest {

// A groom handed to a node without a mesh, or a node without one, has no surface to grow on.
constexpr const char* kNoSurfaceToGrowOn = "the fur's surface has no faces: no strands grown.";
// Outside the groom phase a groom is reloaded from its file, which a groom copied in does not have.
constexpr const char* kNoGroomFileToLoad = "Groom Load.. there is no groom file to load.";
constexpr const char* kNoUpdateFileToRecord = "Record.. no Mavo Update file name or Bake file name was provided";
constexpr const char* kNoUpdateFileToRead =
    "Play.. want to read strands from a Mavo Update file ... but none were given.";
// A groom without a surface cannot be written, so saving its scene cannot write its groom file.
constexpr const char* kNoSurfaceToWrite = "YMavoGroomFileIO::write() - Subd has no faces";
constexpr const char* kGroomFileNotWritten = "could not write groom file";
// The lines a groom file path naming no file draws, from the path check, the reader and the node.
constexpr const char* kMissingFileLines[] = {"Problem with finding file", "A component of path does not exist",
                                             "does not exist", "could not read groom file"};

}  // namespace mavotest
