#pragma once
// The steps of the curves import: finding curves objects, their world transform, their strands.

#include <Alembic/Abc/All.h>
#include <Alembic/AbcGeom/All.h>

#include <cstddef>
#include <vector>

class YMavoFur;

namespace MavoAlembicIO {

/// Appends `object` and every object below it that is a curves object, depth first, parents first.
void getAllCurves(Alembic::Abc::IObject object, std::vector<Alembic::Abc::IObject>& list);
/// The product of the first-sample matrices of the object's transform ancestors, nearest first.
Imath::M44d getCurveTransform(Alembic::Abc::IObject object);
/// Adds one strand per curve of a sample whose positions hold every point its counts ask for
/// (the caller checks), moved by `matrix`; points that are not finite stay at the origin and are
/// counted in `nonFinite`. Always true.
bool AddCurvesFromSchema(Alembic::AbcGeom::ICurvesSchema::Sample& sample, Imath::M44d matrix,
                         float widthScale, YMavoFur& fur, std::size_t& nonFinite);

}  // namespace MavoAlembicIO
