#include "SweepReadBack.h"

#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace sweep {
namespace {

bool exists(const std::string& path) {
    return std::ifstream(path).good();
}

template <class P>
bool finite(const P& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The counts of a curves or faces list against what they index: none below `least`, summing to `total`.
std::string countsFit(const std::vector<std::int64_t>& counts, std::size_t total, const std::string& what,
                      std::int64_t least = 1) {
    std::int64_t sum = 0;
    for (const std::int64_t c : counts) {
        if (c < least) return what + ": a count of " + std::to_string(c);
        sum += c;
    }
    if (std::size_t(sum) != total)
        return what + ": counts sum to " + std::to_string(sum) + " for " + std::to_string(total);
    return std::string();
}

}  // namespace

std::string readBackUsd(const std::string& path) {
    using namespace PXR_NS;
    if (!exists(path)) return std::string();
    const UsdStageRefPtr stage = UsdStage::Open(path);
    if (!stage) return path + " does not open as a USD stage";
    for (const UsdPrim& prim : stage->Traverse()) {
        const UsdAttribute points = prim.GetAttribute(TfToken("points"));
        if (!points) continue;
        const std::string name = prim.GetPath().GetString();
        std::vector<double> times;
        points.GetTimeSamples(&times);
        std::vector<UsdTimeCode> codes{UsdTimeCode::Default()};
        for (const double t : times) codes.push_back(UsdTimeCode(t));
        for (const UsdTimeCode& code : codes) {
            VtArray<GfVec3f> p;
            if (!points.Get(&p, code)) continue;
            for (std::size_t i = 0; i < p.size(); ++i)
                if (!finite(p[i])) return name + ": non-finite point " + std::to_string(i);
            VtArray<int> counts;
            const auto countsOf = [&](const char* attribute) {
                counts = VtArray<int>();
                const UsdAttribute a = prim.GetAttribute(TfToken(attribute));
                return a && a.Get(&counts, code);
            };
            if (countsOf("curveVertexCounts")) {
                // A curve the renderer draws has a vertex at least; a record of another schema (a braid
                // deformer's guides per slot) may hold none.
                // An empty curve (a braid path of no extent) holds no points and its one count is 0.
                const bool drawn = (prim.GetTypeName() == TfToken("BasisCurves") ||
                                    prim.GetTypeName() == TfToken("NurbsCurves")) &&
                                   !p.empty();
                const std::string bad = countsFit(
                    std::vector<std::int64_t>(counts.begin(), counts.end()), p.size(),
                    name + " (" + prim.GetTypeName().GetString() + ") curveVertexCounts", drawn ? 1 : 0);
                if (!bad.empty()) return bad;
            }
            if (countsOf("faceVertexCounts")) {
                VtArray<int> indices;
                const UsdAttribute a = prim.GetAttribute(TfToken("faceVertexIndices"));
                if (!a || !a.Get(&indices, code)) return name + ": face counts without indices";
                const std::string bad = countsFit(std::vector<std::int64_t>(counts.begin(), counts.end()),
                                                  indices.size(), name + " faceVertexCounts");
                if (!bad.empty()) return bad;
                for (const int index : indices)
                    if (index < 0 || std::size_t(index) >= p.size())
                        return name + ": face index " + std::to_string(index) + " of " +
                               std::to_string(p.size());
            }
        }
    }
    return std::string();
}

namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

std::string readObject(const Abc::IObject& object) {
    const std::string name = object.getFullName();
    if (AG::ICurves::matches(object.getHeader())) {
        const AG::ICurvesSchema& schema = AG::ICurves(object, Abc::kWrapExisting).getSchema();
        for (std::size_t s = 0; s < schema.getNumSamples(); ++s) {
            AG::ICurvesSchema::Sample sample;
            schema.get(sample, Abc::ISampleSelector(Abc::index_t(s)));
            const auto positions = sample.getPositions();
            const auto counts = sample.getCurvesNumVertices();
            if (!positions || !counts) return name + ": a sample without positions or counts";
            for (std::size_t i = 0; i < positions->size(); ++i)
                if (!finite((*positions)[i])) return name + ": non-finite position " + std::to_string(i);
            const std::string bad =
                countsFit(std::vector<std::int64_t>(counts->get(), counts->get() + counts->size()),
                          positions->size(), name + " curve vertex counts");
            if (!bad.empty()) return bad;
        }
    }
    for (std::size_t c = 0; c < object.getNumChildren(); ++c) {
        const std::string bad = readObject(object.getChild(c));
        if (!bad.empty()) return bad;
    }
    return std::string();
}

}  // namespace

std::string readBackAlembic(const std::string& path) {
    if (!exists(path)) return std::string();
    try {
        Abc::IArchive in(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kThrowPolicy);
        if (!in.valid()) return path + " does not open as an Alembic archive";
        return readObject(in.getTop());
    } catch (const std::exception& e) {
        return path + " does not read as an Alembic archive: " + e.what();
    }
}

}  // namespace sweep
