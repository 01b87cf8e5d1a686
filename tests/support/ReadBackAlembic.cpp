// The Alembic side of the read-back check, written against the Alembic API alone so that it builds
// over the layer and over the real library.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "mavotest/ReadBack.h"

namespace mavotest {

namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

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
        if (!widths.valid() || widths.getNumSamples() == 0) continue;
        AG::IFloatGeomParam::Sample w;
        widths.getExpanded(w, Abc::ISampleSelector(static_cast<Abc::index_t>(
                                  std::min<std::size_t>(i, widths.getNumSamples() - 1))));
        if (!w.getVals()) continue;
        const std::size_t held = w.getVals()->size();
        std::size_t want = held;
        switch (w.getScope()) {
            case AG::kVertexScope:
            case AG::kVaryingScope:
                want = points->size();
                break;
            case AG::kUniformScope:
                want = counts->size();
                break;
            case AG::kConstantScope:
                want = 1;
                break;
            default:
                break;
        }
        if (held != want)
            out.faults.push_back(at + std::to_string(held) + " widths where their scope asks for " +
                                 std::to_string(want));
        for (std::size_t k = 0; k < held; ++k)
            if (!std::isfinite((*w.getVals())[k])) {
                out.faults.push_back(at + "width " + std::to_string(k) + " is not finite");
                break;
            }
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
        if (AG::ICurvesSchema::matches(child.getMetaData())) {
            out.objects.push_back(child.getFullName());
            CheckCurves(child, out);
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
