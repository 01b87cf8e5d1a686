// The Alembic side of the read-back check, written against the Alembic API alone so that it builds
// over the layer and over the real library.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "mavotest/ReadBack.h"

namespace mavotest {

namespace {

namespace Abc = Alembic::Abc;
namespace AbcA = Alembic::AbcCoreAbstract;
namespace AG = Alembic::AbcGeom;

constexpr std::size_t kNoCount = ~std::size_t(0);

/// The values a parameter of `scope` holds on curves of `curves` counts over `points` points:
/// one, one a curve, or one a point (varying read as vertex, as the exports write it); none for a
/// scope that names no count on curves (face-varying, unknown).
std::size_t ScopeCount(AG::GeometryScope scope, std::size_t points, std::size_t curves) {
    switch (scope) {
        case AG::kVertexScope:
        case AG::kVaryingScope:
            return points;
        case AG::kUniformScope:
            return curves;
        case AG::kConstantScope:
            return 1;
        default:
            return kNoCount;
    }
}

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(double v) {
    return std::isfinite(v);
}
template <class T>
bool Finite(const Imath::Vec2<T>& v) {
    return Finite(v.x) && Finite(v.y);
}
template <class T>
bool Finite(const Imath::Vec3<T>& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
/// Integers, booleans and texts are always finite.
template <class T>
bool Finite(const T&) {
    return true;
}

/// What a geometry parameter is called in a fault: "widths" and "width 3" for the curves' own,
/// "groom_id values" and "groom_id value 3" for an arbitrary one.
struct ParamName {
    std::string many, one;
};

/// Checks sample `sample` of a geometry parameter of curves holding `points` points in `curves`
/// curves: its values (or, indexed, its indices) fit its scope, each index names a value, every
/// value is finite. A parameter of fewer samples than its curves holds its last one after them.
template <class PARAM>
void CheckParam(const PARAM& param, const ParamName& name, std::size_t sample, std::size_t points,
                std::size_t curves, const std::string& at, ReadBack& out) {
    if (!param.valid() || param.getNumSamples() == 0) return;
    typename PARAM::Sample s;
    param.getIndexed(s, Abc::ISampleSelector(static_cast<Abc::index_t>(
                            std::min<std::size_t>(sample, param.getNumSamples() - 1))));
    const auto vals = s.getVals();
    if (!vals) return;
    const std::size_t held = vals->size();
    std::size_t count = held;
    if (param.isIndexed()) {
        const Abc::UInt32ArraySamplePtr indices = s.getIndices();
        if (!indices) {
            out.faults.push_back(at + name.many + " are indexed without indices");
            return;
        }
        count = indices->size();
        for (std::size_t k = 0; k < count; ++k)
            if ((*indices)[k] >= held) {
                out.faults.push_back(at + name.one + " index " + std::to_string(k) + " names value " +
                                     std::to_string((*indices)[k]) + " of " + std::to_string(held));
                break;
            }
    }
    const std::size_t per = ScopeCount(s.getScope(), points, curves);
    const std::size_t want = per == kNoCount ? count : per * param.getArrayExtent();
    if (count != want)
        out.faults.push_back(at + std::to_string(count) + " " + name.many + " where their scope asks for " +
                             std::to_string(want));
    for (std::size_t k = 0; k < held; ++k)
        if (!Finite((*vals)[k])) {
            out.faults.push_back(at + name.one + " " + std::to_string(k) + " is not finite");
            break;
        }
}

/// One arbitrary geometry parameter of a curves object, checked at each of the object's samples.
using ParamCheck = std::function<void(std::size_t sample, std::size_t points, std::size_t curves,
                                      const std::string& at, ReadBack& out)>;

/// The check of `header` as a parameter of PARAM's type, when it is one: a plain array property of
/// the type, or an indexed compound whose values are.
template <class PARAM>
bool ParamOfType(const Abc::ICompoundProperty& arb, const AbcA::PropertyHeader& header,
                 std::vector<ParamCheck>& checks) {
    if (header.isCompound()) {
        const Abc::ICompoundProperty compound(arb, header.getName());
        const AbcA::PropertyHeader* vals = compound.getPropertyHeader(".vals");
        if (!vals || !PARAM::prop_type::matches(*vals)) return false;
    } else if (!PARAM::matches(header)) {
        return false;
    }
    const PARAM param(arb, header.getName());
    const ParamName name{header.getName() + " values", header.getName() + " value"};
    checks.push_back(
        [param, name](std::size_t sample, std::size_t points, std::size_t curves, const std::string& at,
                      ReadBack& out) { CheckParam(param, name, sample, points, curves, at, out); });
    return true;
}

/// The check of `header` as a parameter of the first of PARAMS' types it is one of.
template <class... PARAMS>
bool ParamOfAnyType(const Abc::ICompoundProperty& arb, const AbcA::PropertyHeader& header,
                    std::vector<ParamCheck>& checks) {
    return (ParamOfType<PARAMS>(arb, header, checks) || ...);
}

/// The checks of a curves object's arbitrary geometry parameters; one of a type no check reads is
/// a fault, so a parameter the exports come to write is not passed over unread.
std::vector<ParamCheck> ArbParamChecks(const Abc::ICompoundProperty& arb, const std::string& name,
                                       ReadBack& out) {
    std::vector<ParamCheck> checks;
    if (!arb.valid()) return checks;
    for (std::size_t i = 0; i < arb.getNumProperties(); ++i) {
        const AbcA::PropertyHeader& h = arb.getPropertyHeader(i);
        if (ParamOfAnyType<AG::IBoolGeomParam, AG::IUcharGeomParam, AG::ICharGeomParam, AG::IInt16GeomParam,
                           AG::IInt32GeomParam, AG::IUInt32GeomParam, AG::IFloatGeomParam,
                           AG::IDoubleGeomParam, AG::IStringGeomParam, AG::IV2fGeomParam, AG::IV2dGeomParam,
                           AG::IV3fGeomParam, AG::IV3dGeomParam, AG::IP3fGeomParam, AG::IN3fGeomParam>(
                arb, h, checks))
            continue;
        out.faults.push_back(name + ": geometry parameter " + h.getName() +
                             " is of a type this check does not read");
    }
    return checks;
}

void CheckCurves(const Abc::IObject& object, ReadBack& out) {
    const std::string name = object.getFullName();
    AG::ICurves curves(object, Abc::kWrapExisting);
    const AG::ICurvesSchema& schema = curves.getSchema();
    if (!schema.valid()) {
        out.faults.push_back(name + ": a curves object without its points or vertex counts");
        return;
    }
    const std::size_t samples = schema.getNumSamples();
    if (samples == 0) out.faults.push_back(name + ": a curves object with no sample");
    const AG::IFloatGeomParam widths = schema.getWidthsParam();
    const std::vector<ParamCheck> arb = ArbParamChecks(schema.getArbGeomParams(), name, out);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::string at = name + " at sample " + std::to_string(i) + ": ";
        const Abc::ISampleSelector select(static_cast<Abc::index_t>(i));
        AG::ICurvesSchema::Sample sample;
        schema.get(sample, select);
        ++out.samples;
        const Abc::P3fArraySamplePtr points = sample.getPositions();
        const Abc::Int32ArraySamplePtr counts = sample.getCurvesNumVertices();
        if (!points || !counts) {
            out.faults.push_back(at + "no points or no vertex counts");
            continue;
        }
        std::uint64_t sum = 0;
        for (std::size_t c = 0; c < counts->size(); ++c) {
            const int n = (*counts)[c];
            if (n < 0) {
                out.faults.push_back(at + "curve " + std::to_string(c) + " counts " + std::to_string(n) +
                                     " points");
                break;
            }
            sum += std::uint64_t(n);
        }
        if (sum != points->size())
            out.faults.push_back(at + "the vertex counts sum to " + std::to_string(sum) + " but " +
                                 std::to_string(points->size()) + " points are held");
        for (std::size_t k = 0; k < points->size(); ++k) {
            const Imath::V3f& p = (*points)[k];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                out.faults.push_back(at + "point " + std::to_string(k) + " is not finite");
                break;
            }
        }
        CheckParam(widths, ParamName{"widths", "width"}, i, points->size(), counts->size(), at, out);
        for (const ParamCheck& check : arb) check(i, points->size(), counts->size(), at, out);
    }
}

/// A transform at every sample: its matrix, the product of its operations, is finite.
void CheckXform(const Abc::IObject& object, ReadBack& out) {
    const std::string name = object.getFullName();
    AG::IXform xform(object, Abc::kWrapExisting);
    const AG::IXformSchema& schema = xform.getSchema();
    for (std::size_t i = 0; i < schema.getNumSamples(); ++i) {
        AG::XformSample sample;
        schema.get(sample, Abc::ISampleSelector(static_cast<Abc::index_t>(i)));
        ++out.samples;
        const Abc::M44d m = sample.getMatrix();
        bool finite = true;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) finite = finite && std::isfinite(m[r][c]);
        if (!finite)
            out.faults.push_back(name + " at sample " + std::to_string(i) + ": the matrix is not finite");
    }
}

void Walk(const Abc::IObject& object, ReadBack& out, int depth) {
    // Archives nest a few levels; a deeper tree is a damaged one, not a reason to recurse on.
    if (depth > 64) {
        out.faults.push_back(object.getFullName() + ": the object tree nests deeper than 64 levels");
        return;
    }
    for (std::size_t i = 0; i < object.getNumChildren(); ++i) {
        const Abc::IObject child = object.getChild(i);
        const AbcA::MetaData& md = child.getMetaData();
        if (AG::ICurvesSchema::matches(md)) {
            out.objects.push_back(child.getFullName());
            CheckCurves(child, out);
        } else if (AG::IXformSchema::matches(md)) {
            out.objects.push_back(child.getFullName());
            CheckXform(child, out);
        } else if (!md.get("schema").empty()) {
            // The exports write transforms and curves; an object of another schema (a polygon mesh
            // among them) would pass unread.
            out.faults.push_back(child.getFullName() + ": an object of schema " + md.get("schema") +
                                 ", which this check does not read");
        }
        Walk(child, out, depth + 1);
    }
}

}  // namespace

ReadBack readBackAlembic(const std::string& path) {
    ReadBack out;
    try {
        Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kThrowPolicy);
        if (!archive.valid()) {
            out.faults.push_back(path + ": does not open as an Alembic archive");
            return out;
        }
        Walk(archive.getTop(), out, 0);
    } catch (const std::exception& e) {
        out.faults.push_back(path + ": does not read: " + e.what());
    }
    return out;
}

}  // namespace mavotest
