#include "TrelixAlembicExport.h"

#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MavoAlembicAttributes.h"
#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace orvo::trelix::alembic {

namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

const char* const kApplicationWriter = "Trelix braid fiber export";

using Group = std::vector<FiberBundle::Curve>;

// What writing takes, in picoseconds of one core, measured with Alembic 1.8.12's Ogawa writer: a
// curves object (its schema's properties made and its one sample set) about 27 us, each vertex's
// point and width (digested, copied and stored) about 180 ns. A per-curve export of millions of
// fibers is a million objects: minutes, which the export weighs before it makes any fiber.
constexpr std::uint64_t kObjectPicoseconds = 27000000;
constexpr std::uint64_t kVertexPicoseconds = 180000;

/// The curves sample of `curves` [first, first + count) of a group.
void WriteCurves(AG::OCurves& object, const Group& group, std::size_t first, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t c = first; c < first + count; ++c) total += group[c].second;
    std::vector<Imath::V3f> positions(total);
    std::vector<float> widths(total);
    std::vector<Abc::int32_t> counts(count);
    std::size_t at = 0;
    for (std::size_t c = first; c < first + count; ++c) {
        const FiberBundle::Curve& curve = group[c];
        counts[c - first] = static_cast<Abc::int32_t>(curve.second);
        for (std::size_t i = 0; i < curve.second; ++i, ++at) {
            const float* p = curve.first.positions[i];
            positions[at] = Imath::V3f(p[0], p[1], p[2]);
            widths[at] = curve.first.widths ? curve.first.widths[i] : 0.0f;
        }
    }
    AG::OFloatGeomParam::Sample w(Abc::FloatArraySample(widths), AG::kVertexScope);
    AG::OCurvesSchema::Sample sample(Abc::P3fArraySample(positions), Abc::Int32ArraySample(counts), AG::kCubic,
                                     AG::kNonPeriodic, w, AG::OV2fGeomParam::Sample(), AG::ON3fGeomParam::Sample(),
                                     AG::kBezierBasis);
    object.getSchema().set(sample);
}

void GroomIds(AG::OCurves& object, std::int32_t group, std::int32_t& counter, std::size_t count) {
    Abc::OCompoundProperty arb = object.getSchema().getArbGeomParams();
    MavoAlembicIO::AddGeomAttr<int>(arb, "groom_group_id", AG::kConstantScope, &group, 1);
    std::vector<int> ids(count);
    for (int& id : ids) id = counter++;
    MavoAlembicIO::AddGeomAttr<int>(arb, "groom_id", AG::kUniformScope, ids.data(), count);
}

void Write(const char* path, const BraidSet& braids, unsigned int options,
           const std::vector<std::unique_ptr<FiberBundle>>& bundles) {
    std::vector<Group> groups;
    groups.reserve(bundles.size());
    for (std::size_t s = 0; s < bundles.size(); ++s) {
        if (!(options & FlattenScene) || s == 0) groups.emplace_back();
        if (bundles[s]) bundles[s]->getAllCurves(groups.back(), 4, (options & SkipUnrooted) != 0);
    }
    Abc::OArchive archive =
        Abc::CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), path, 0, kApplicationWriter, "");
    AG::OXform transform(archive.getTop(), "transform");
    AG::XformSample frame;
    Abc::M44d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = braids.parentFrame[r][c];
    frame.addOp(AG::XformOp(AG::kMatrixOperation, 0), m);
    transform.getSchema().set(frame);
    std::int32_t counter = 0;
    const bool groom = options & ForUnrealEngine;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::string name = groups.size() <= 1 ? std::string("braidShape") : "braid" + std::to_string(k) + "Shape";
        const Group& group = groups[k];
        if (options & PackedCurves) {
            // A curves object's first sample must hold points and counts: a braid without fibers
            // (none made, or refused) has no object.
            if (group.empty()) continue;
            AG::OCurves curves(transform, name);
            WriteCurves(curves, group, 0, group.size());
            if (groom) GroomIds(curves, static_cast<std::int32_t>(k), counter, group.size());
        } else {
            AG::OXform parent(transform, name);
            for (std::size_t j = 0; j < group.size(); ++j) {
                AG::OCurves curves(parent, "curve" + std::to_string(j) + "Shape");
                WriteCurves(curves, group, j, 1);
                if (groom) GroomIds(curves, static_cast<std::int32_t>(k), counter, 1);
            }
        }
    }
    if (groom) {
        Abc::OCompoundProperty user = transform.getSchema().getUserProperties();
        Abc::OInt16Property(user, "groom_version_major").set(1);
        Abc::OInt16Property(user, "groom_version_minor").set(4);
        Abc::OStringProperty(user, "groom_tool").set("Trelix-1.0.0-beta.1");
    }
}

}  // namespace

bool ExportFibers(const char* path, const BraidSet& braids, unsigned int options,
                  std::vector<std::string>* refusals, std::string* error) {
    // The caller names the file beside the reason; standard error gets both.
    const auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        else
            std::cerr << "ERROR Alembic ExportFibers(): " << (path && *path ? std::string(path) + ": " : "")
                      << reason << std::endl;
        return false;
    };
    if (!path || !*path) return fail("invalid filepath");
    FibersGenerator generator;
    std::vector<std::unique_ptr<FiberBundle>> bundles;
    std::vector<std::string> own;
    std::vector<std::string>& said = refusals ? *refusals : own;
    const std::size_t before = said.size();
    // The export holds every braid's bundle until the archive is written, with its curve records
    // and, packed, one braid's points and widths copied at once (counted for every braid, the
    // largest not being known before the fibers are made).
    BraidSet::FiberExportCopies copies;
    copies.perFiber = sizeof(FiberBundle::Curve) + sizeof(Abc::int32_t);
    if (options & PackedCurves) copies.perVertex = sizeof(Imath::V3f) + sizeof(float);
    copies.picosecondsPerFiber = options & PackedCurves ? 0 : kObjectPicoseconds;
    copies.picosecondsPerVertex = kVertexPicoseconds;
    const std::vector<bool> admitted = braids.admitExportFibers(generator, 0, copies, &said);
    braids.computeAllBraidFibers(bundles, generator, 0, &said, &admitted);
    // A refused braid is written without fibers; the others as they are.
    if (!refusals)
        for (std::size_t i = before; i < said.size(); ++i)
            std::cerr << "WARNING Alembic ExportFibers(): " << path << ": " << said[i] << std::endl;
    // The Alembic library raises its failures; none may reach the host, and no half-written
    // archive stays.
    try {
        Write(path, braids, options, bundles);
        if (!MavoAlembicIO::ArchiveWasClosed(path)) throw std::runtime_error(MavoAlembicIO::kArchiveNotClosed);
    } catch (const std::exception& e) {
        std::remove(path);
        return fail(e.what());
    }
    return true;
}

}  // namespace orvo::trelix::alembic
