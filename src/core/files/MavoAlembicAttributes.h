#pragma once
// Strand attributes as geometry parameters of a curves object.

#include <Alembic/AbcGeom/All.h>

#include <cstddef>

#include "YMavoStrandAttributes.h"

class YMavoStrand;

namespace MavoAlembicIO {

/// Adds a geometry parameter `name` (not indexed, array extent 1) under `parent` and sets its
/// one sample to `count` values; T is int, float, double, Yvec2<float>, Yvec2<double>,
/// Yvec3<float> or Yvec3<double>.
template <class T>
void AddGeomAttr(Alembic::Abc::OCompoundProperty parent, const char* name,
                 Alembic::AbcGeom::GeometryScope scope, const T* values, std::size_t count);

/// Exports one strand attribute flagged BakeExport for the listed strands: dimension 1 as one
/// value per curve (uniform scope), dimension `numVertices` as one per vertex (vertex scope);
/// other dimensions, and attributes without the flag, are left out.
template <class T>
struct CheckAndExportAttribute {
    static void Eval(const YMavoStrandAttributes::Attribute<T>& attribute, const YMavoStrand* const* strands,
                     std::size_t numStrands, std::size_t numVertices,
                     Alembic::Abc::OCompoundProperty& parent);
};

/// Whether the archive `fileName` was closed by its writer. Ogawa marks a file closed in its header
/// only once all of it is written, and the library closes an archive in the destructor of its last
/// handle, which cannot report: an archive left unmarked is one whose close failed (for want of
/// memory or disk), which readers refuse.
bool ArchiveWasClosed(const char* fileName);
/// The exports' report of such an archive.
inline constexpr const char* kArchiveNotClosed = "the archive could not be completed";

}  // namespace MavoAlembicIO
