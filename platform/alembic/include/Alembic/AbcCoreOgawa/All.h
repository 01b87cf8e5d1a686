#pragma once
// Alembic's Ogawa back end: the archive constructors passed to OArchive and IArchive, which write
// and read Ogawa files (see the README).

#include <Alembic/Abc/All.h>

namespace Alembic {
namespace AbcCoreOgawa {
namespace ALEMBIC_VERSION_NS {

/// Passed to OArchive and CreateArchiveWithInfo to write an archive.
class WriteArchive {
public:
    WriteArchive() = default;
};

/// Passed to IArchive to read an archive.
class ReadArchive {
public:
    ReadArchive() = default;
    explicit ReadArchive(std::size_t /*numStreams*/, bool /*useMMap*/ = true) {}
};

}  // namespace ALEMBIC_VERSION_NS
using namespace ALEMBIC_VERSION_NS;
}  // namespace AbcCoreOgawa
}  // namespace Alembic
