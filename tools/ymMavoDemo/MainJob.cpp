// The main job, standing in for Maya's batch mode and Arnold's kick: the host layers' session and
// render host drive the plug-in, the render archive and the procedural exactly as those programs
// would, and the job checks the render's curves against the fur node it came from.
#include "MainJob.h"

#include <ai.h>
#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cfloat>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "RibHost.h"
#include "SampleScene.h"
#include "TrelixBraidArrays.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

namespace mainjob {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool fail(const std::string& what) {
    yMavoMsg << yMavoError << "ymMavoDemo - " << what << std::endl;
    return false;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The emitted curves as read from the render: per key, every point; per curve, its point count.
struct Curves {
    std::string name;
    std::vector<std::vector<AtVector>> keys;
    std::vector<unsigned> counts;
    std::vector<float> radii;
};

bool readCurves(const AtNode* node, Curves& c) {
    c.name = AiNodeGetName(node);
    const AtArray* points = AiNodeGetArray(node, AtString("points"));
    const AtArray* numPoints = AiNodeGetArray(node, AtString("num_points"));
    const AtArray* radius = AiNodeGetArray(node, AtString("radius"));
    if (!points || !numPoints || !radius) return false;
    const unsigned n = AiArrayGetNumElements(points);
    const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
    for (unsigned k = 0; k < AiArrayGetNumKeys(points); ++k) c.keys.emplace_back(p + std::size_t(k) * n, p + std::size_t(k + 1) * n);
    const auto* counts = static_cast<const unsigned*>(AiArrayMapConst(numPoints));
    c.counts.assign(counts, counts + AiArrayGetNumElements(numPoints));
    const auto* r = static_cast<const float*>(AiArrayMapConst(radius));
    c.radii.assign(r, r + AiArrayGetNumElements(radius));
    return true;
}

bool writeObj(const std::string& file, const Curves& c, std::size_t key) {
    std::ofstream out(file);
    out << "# " << c.name << ", motion key " << key << ": one polyline per strand\n";
    out << "o " << c.name << "\n";
    char line[128];
    for (const AtVector& v : c.keys[key]) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", double(v.x), double(v.y), double(v.z));
        out << line;
    }
    std::size_t first = 1;  // OBJ counts vertices from one
    for (unsigned count : c.counts) {
        out << "l";
        for (unsigned k = 0; k < count; ++k) out << ' ' << first + k;
        out << '\n';
        first += count;
    }
    return bool(out.flush());
}

// The sample braid: a curve of six control points rising from the top of the sample mesh's dome and
// swaying as it goes, with its reference curve equal to it (the braid at rest).
orvo::trelix::CurveData sampleBraidCurve() {
    orvo::trelix::CurveData c;
    const std::size_t n = 6;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i);
        const double p[4] = {0.25 * std::sin(0.9 * t), 0.3 + 0.6 * t, 0.15 * std::cos(0.7 * t), 1.0};
        c.cvs.insert(c.cvs.end(), p, p + 4);
    }
    c.knots.resize(n + 2);  // cubic, Maya's form: the end knots repeated degree times
    for (std::size_t k = 0; k < n + 2; ++k) c.knots[k] = std::clamp(double(k) - 2.0, 0.0, double(n - 3));
    return c;
}

struct BraidRender {
    Curves curves;              ///< as the procedural emitted them, in the braid set's parent frame
    Curves world;               ///< the same carried to world space by the procedural node's matrix
    std::size_t fibers = 0;     ///< fiber runs the braid set itself makes
    bool pointsEqual = false;   ///< the rendered points are the braid set's own, bit for bit
    double ms = 0.0;
};

// The braid through TrelixArnoldProcedural as MtoA hands it over: the braid's curves and fiber
// properties as the node's arrays, expanded by the render into one curves node. The fibers the
// render must give are those of a braid set built from what the node carries (its numbers are
// floats), so the check is exact.
bool renderBraid(const Settings& s, BraidRender& result) {
    const Clock::time_point t = Clock::now();
    std::string loadError;
    if (!arnoldsim::loadPlugin(s.braidProceduralPath, loadError)) return fail("cannot load the braid procedural: " + loadError);
    orvo::trelix::BraidSet set;
    orvo::trelix::InputBraidData* d = set.editBraidData(0);
    d->curve = sampleBraidCurve();
    d->refCurve = d->curve;
    d->fiberProperties.NumFibers = 200;
    d->fiberProperties.FiberWidth = 0.004;

    AtUniverse* universe = AiUniverse();
    AtNode* procedural = AiNode(universe, AtString("TrelixArnoldProcedural"), AtString("braid"));
    AiNodeSetInt(procedural, AtString("num_braids"), 1);
    if (!serialize_braid_curvedata(procedural, "mainCurve", set, 1, 0) ||
        !serialize_braid_curvedata(procedural, "refCurve", set, 1, 0)) {
        AiUniverseDestroy(universe);
        return fail("cannot write the braid's curves on the procedural");
    }
    serialize_braid_properties(procedural, set);

    orvo::trelix::BraidSet carried;
    orvo::trelix::InputBraidData* r = carried.editBraidData(0);
    for (double v : d->curve.cvs) r->curve.cvs.push_back(double(float(v)));
    for (double v : d->curve.knots) r->curve.knots.push_back(double(float(v)));
    r->refCurve = r->curve;
    if (!deserialize_braid_properties(procedural, carried)) {
        AiUniverseDestroy(universe);
        return fail("the braid procedural's properties do not read back");
    }
    carried.centerParentFrame();
    carried.updateAllEmptyBraidStrands(true, true);
    // MtoA's braid translator places the procedural at the shape's transform (the identity here)
    // times the braid set's parent frame, where the fibers it emits live.
    AtMatrix frame;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) frame[i][j] = float(carried.parentFrame[i][j]);
    AiNodeSetMatrix(procedural, AtString("matrix"), frame);
    orvo::trelix::FibersGenerator generator;
    std::vector<std::unique_ptr<orvo::trelix::FiberBundle>> bundles;
    carried.computeAllBraidFibers(bundles, generator, 0);
    std::vector<orvo::trelix::FiberBundle::Curve> runs;
    std::vector<float> want;
    for (const auto& bundle : bundles)
        if (bundle) bundle->getAllCurves(runs, 4, false);
    for (const auto& run : runs)
        for (std::size_t i = 0; i < run.second; ++i) want.insert(want.end(), run.first.positions[i], run.first.positions[i] + 3);
    result.fibers = runs.size();

    for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 1))
        for (const AtNode* n : e.nodes)
            if (n && std::string(AiNodeGetName(n)) == "braid/curves") readCurves(n, result.curves);
    const AtMatrix m = AiNodeGetMatrix(procedural, AtString("matrix"));
    AiUniverseDestroy(universe);
    result.world = result.curves;
    for (auto& key : result.world.keys)
        for (AtVector& p : key) {
            const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
            p = AtVector((p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0]) / w,
                         (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1]) / w,
                         (p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]) / w);
        }
    result.ms = msSince(t);
    if (result.curves.keys.empty()) return fail("the braid render emitted no \"braid/curves\"");
    const std::vector<AtVector>& got = result.curves.keys[0];
    result.pointsEqual = want.size() == 3 * got.size() && !want.empty() &&
                         std::memcmp(got.data(), want.data(), want.size() * sizeof(float)) == 0;
    return true;
}

}  // namespace

bool run(const Settings& s) {
    const Clock::time_point start = Clock::now();
    std::error_code ec;
    fs::create_directories(s.outputDir, ec);
    if (!fs::is_directory(s.outputDir)) return fail("cannot create the output folder " + s.outputDir);
    const std::string out = fs::absolute(s.outputDir).string();
    if (s.motionSamples < 1 || s.meshQuads < 1 || !(s.density > 0.0)) return fail("bad settings");

    // A batch session with ymMavo loaded by name from its module, as `maya -batch` would.
    mayasim::Session session;
    mayasim::setPluginPath({s.moduleDir + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({s.moduleDir + "/ymMavo/scripts"});
    if (!mayasim::loadPlugin("ymMavo")) return fail("cannot load the ymMavo plug-in from " + s.moduleDir);
    if (!MFileIO::setCurrentFile(MString((out + "/scene.ma").c_str()))) return fail("cannot name the scene");

    // The sample mesh and a fur node growing on it.
    const MObject meshTransform = makeSampleMesh(s.meshQuads);
    MDagPath meshShape;
    if (!MDagPath::getAPathTo(meshTransform, meshShape) || !meshShape.extendToShape()) return fail("no mesh");
    MStatus status;
    const MObject furShape = mayasim::createNode("ymMavoFurNode", "furShape", &status);
    if (!status) return fail("cannot create a fur node");
    MFnDependencyNode furFn(furShape);
    const std::string nodeName = furFn.name().asChar();
    MDGModifier mod;
    const MPlug world = MFnDependencyNode(meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0);
    if (!mod.connect(world, furFn.findPlug(MString("inputMesh"), true)) || !mod.doIt()) return fail("cannot connect the mesh");
    furFn.findPlug(MString("masterDensity"), true).setValue(s.density);
    furFn.findPlug(MString("curveInterpolation"), true).setValue(static_cast<short>(1));  // linear: one CV per vertex
    furFn.findPlug(MString("renderDensityScale"), true).setValue(1.0f);

    Clock::time_point t = Clock::now();
    const YMavoFur* grown = nodeGroom(furShape);
    const double growMs = msSince(t);
    if (grown == nullptr || grown->numStrands() == 0) return fail("the fur node grew no strands");

    // Saving the scene is what writes the groom file; the node's path names it from then on.
    t = Clock::now();
    if (!MFileIO::saveAs(MString((out + "/scene.ma").c_str()))) return fail("cannot save the scene");
    const double saveMs = msSince(t);
    std::string groomFile = furFn.findPlug(MString("groomFilePath"), true).asString().asChar();
    if (!groomFile.empty() && fs::path(groomFile).is_relative()) groomFile = out + "/" + groomFile;
    if (groomFile.empty() || !fs::is_regular_file(groomFile)) return fail("saving the scene wrote no groom file");

    // From here the node plays: its strands ride the mesh, which bends over the shutter as an
    // animation would move it (the job sets the points at each sample's time itself).
    furFn.findPlug(MString("phase"), true).setValue(static_cast<short>(1));
    furFn.findPlug(MString("transformStrands"), true).setValue(true);
    MFnMesh meshFn(meshShape);
    MPointArray rest;
    meshFn.getPoints(rest);
    const auto poseMesh = [&meshFn, &rest](double frameOffset) {
        MPointArray moved(rest);
        for (unsigned i = 0; i < moved.length(); ++i) {
            moved[i].y += 0.4 * frameOffset * (1.0 + 0.5 * moved[i].x);
        }
        return meshFn.setPoints(moved);
    };

    // One export pass over the shutter, as RenderMan's runs it: the node's RIB generator, which is
    // its render archive (init, motion mode "sample", a sample per time with the scene moved to that
    // time, the archive serialized into the procedural's data). The same string is Arnold's args.
    MDagPath furPath;
    if (!MDagPath::getAPathTo(furShape, furPath)) return fail("no path to the fur node");
    t = Clock::now();
    const double shutterOpen = 0.0, shutterClose = 0.5;
    std::vector<double> times;
    for (int j = 0; j < s.motionSamples; ++j)
        times.push_back(s.frame + (s.motionSamples == 1 ? 0.0 : (shutterClose - shutterOpen) * j / (s.motionSamples - 1)));
    std::vector<std::vector<Yvec3<float>>> expected;  // the node's strands at each sample's time
    bool posed = true;
    const auto atSampleTime = [&](double at) {
        posed = posed && poseMesh(at - s.frame);
        const YMavoFur* f = nodeGroom(furShape);
        if (f == nullptr) return;
        std::vector<Yvec3<float>> all;
        for (std::size_t i = 0; i < f->numStrands(); ++i)
            all.insert(all.end(), f->strand(i)->vertices(), f->strand(i)->vertices() + f->numVerticesPerStrand());
        // Playing, the strands live in the mesh's frame; the surface transformation carries them to world.
        const Yhmat3<double>& m = f->surfaceMatrix();
        for (Yvec3<float>& p : all) {
            double w[4];
            for (int c = 0; c < 4; ++c) w[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
            p = Yvec3<float>(float(w[0] / w[3]), float(w[1] / w[3]), float(w[2] / w[3]));
        }
        expected.push_back(std::move(all));
    };
    std::string findError;
    std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(furPath, findError));
    if (!generator) return fail("the fur node's RIB generator: " + findError);
    const std::string rib = ribhost::writeRib(*generator, nodeName, {times, shutterOpen, shutterClose, atSampleTime});
    const std::string args = generator->ribData;
    generator.reset();
    if (!posed) return fail("cannot move the mesh");
    if (expected.size() != times.size()) return fail("the fur node's groom could not be read at every sample");
    std::vector<ribhost::Request> requests;
    std::string ribError;
    if (rib.empty() || args.empty() || !ribhost::parseRib(rib, requests, ribError))
        return fail("the render archive or its RIB failed: " + ribError);
    std::ofstream(out + "/" + nodeName + ".rib") << rib;
    const double archiveMs = msSince(t);

    // kick: the procedural loaded by path, its args set, the render expanding it.
    t = Clock::now();
    std::string loadError;
    if (!arnoldsim::loadPlugin(s.proceduralPath, loadError)) return fail("cannot load the procedural: " + loadError);
    AtUniverse* universe = AiUniverse();
    AtNode* procedural = AiNode(universe, AtString("MavoArnoldProcedural"), AtString(nodeName.c_str()));
    AiNodeSetStr(procedural, AtString("args"), AtString(args.c_str()));
    const std::vector<arnoldsim::Expansion> expansions = arnoldsim::render(universe, 1);
    Curves curves;
    for (const arnoldsim::Expansion& e : expansions)
        for (const AtNode* n : e.nodes)
            if (n && std::string(AiNodeGetName(n)) == nodeName + "/curves") readCurves(n, curves);
    const double renderMs = msSince(t);
    AiUniverseDestroy(universe);
    if (curves.keys.empty()) return fail("the render emitted no \"" + nodeName + "/curves\"");

    // The render must hold the node's strands: every point of every key, one key per sample.
    // The render rebuilds each strand from the groom file on the surface's frames, which may round
    // the last bits of a coordinate differently: a point matches within a few float steps of its size.
    std::size_t mismatches = 0;
    double largestDifference = 0.0;
    const std::size_t keys = curves.keys.size();
    for (std::size_t k = 0; k < keys; ++k) {
        const std::vector<Yvec3<float>>& want = expected[std::min(k, expected.size() - 1)];
        if (curves.keys[k].size() != want.size()) {
            ++mismatches;
            continue;
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            const AtVector& p = curves.keys[k][i];
            const double d[3] = {double(p.x) - want[i].x, double(p.y) - want[i].y, double(p.z) - want[i].z};
            const double w[3] = {want[i].x, want[i].y, want[i].z};
            for (int c = 0; c < 3; ++c) {
                largestDifference = std::max(largestDifference, std::abs(d[c]));
                if (std::abs(d[c]) > 1e-5 * (1.0 + std::abs(w[c]))) ++mismatches;
            }
        }
    }
    Ybbox3<float> box(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    for (const auto& key : curves.keys)
        for (const AtVector& p : key) box.add(Yvec3<float>(p.x, p.y, p.z));
    float rMin = FLT_MAX, rMax = 0.0f;
    for (float r : curves.radii) rMin = std::min(rMin, r), rMax = std::max(rMax, r);

    std::vector<std::string> objFiles;
    for (std::size_t k = 0; k < keys; ++k) {
        objFiles.push_back(out + "/" + nodeName + (keys == 1 ? std::string() : "_key" + std::to_string(k)) + ".obj");
        if (!writeObj(objFiles.back(), curves, k)) return fail("cannot write " + objFiles.back());
    }

    BraidRender braid;
    if (!renderBraid(s, braid)) return false;
    const std::string braidObj = out + "/braid.obj";
    if (!writeObj(braidObj, braid.world, 0)) return fail("cannot write " + braidObj);

    std::ostringstream summary;
    summary << "fur node: " << nodeName << " on a mesh of " << s.meshQuads << " x " << s.meshQuads << " quads\n"
            << "master density: " << s.density << "\n"
            << "strands: " << curves.counts.size() << "\n"
            << "vertices per strand: " << grown->numVerticesPerStrand() << "\n"
            << "points per key: " << curves.keys[0].size() << "\n"
            << "motion samples: " << times.size() << "\n"
            << "motion keys: " << keys << "\n"
            << "radius range: " << rMin << " " << rMax << "\n"
            << "bounds: " << box.min.x << " " << box.min.y << " " << box.min.z << "  " << box.max.x << " "
            << box.max.y << " " << box.max.z << "\n"
            << "archive string: " << args.size() << " characters\n"
            << "groom file: " << groomFile << "\n"
            << "curves: " << objFiles[0] << (keys > 1 ? " (one file per key)" : "") << "\n"
            << "rib: " << out << "/" << nodeName << ".rib\n"
            << "points equal node: " << (mismatches == 0 ? "yes" : "no, " + std::to_string(mismatches) + " coordinates differ")
            << " (largest difference " << largestDifference << ")\n"
            << "braid: " << braid.curves.counts.size() << " fiber curves, " << braid.curves.keys[0].size()
            << " points, " << braidObj << ", points equal braid set: " << (braid.pointsEqual ? "yes" : "no") << "\n"
            << "time grow ms: " << growMs << "\n"
            << "time save ms: " << saveMs << "\n"
            << "time archive and rib ms: " << archiveMs << "\n"
            << "time render ms: " << renderMs << "\n"
            << "time braid render ms: " << braid.ms << "\n"
            << "time total ms: " << msSince(start) << "\n";
    std::ofstream(out + "/summary.txt") << summary.str();
    std::printf("%s", summary.str().c_str());
    std::printf("ymMavoDemo - output written to %s\n", out.c_str());
    MAnimControl::setCurrentTime(MTime(s.frame, MTime::kFilm));
    session.resetScene();
    if (mismatches != 0) return fail("the rendered curves differ from the fur node's strands");
    if (!braid.pointsEqual || braid.curves.counts.size() != braid.fibers)
        return fail("the rendered braid differs from the braid set's own fibers");
    return true;
}

}  // namespace mainjob
