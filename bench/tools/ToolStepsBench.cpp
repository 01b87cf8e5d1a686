// One comb step (Comb action) and one smooth step (mode 0) on a fur node of 100k strands x 12 vertices,
// every strand under the brush, through the tool commands' step calls, beside a floor written here: a
// plain loop over the same vertices doing the step's own arithmetic (one double 4x4 transform to world
// space, the projection to pixels, the blend, the inverse transform back, one copy of each strand's
// vertices for undo). The comb's screen search (a GPU pass, on llvmpipe here) is timed apart.
#include <benchmark/benchmark.h>

// The tool commands first: the drawer's headers bring X11's macros.
#include "comb/YmMavoCombToolCommand.h"
#include "smooth/YmMavoSmoothToolCommand.h"
#include "eccentricity/YmMavoEccentricityToolCommand.h"
#include "bend/YmMavoBendingToolCommand.h"
#include "bend/YmMavoStrandBender.h"
#include "color/YmMavoColorToolCommand.h"
#include "brush/YmMavoBrushToolCmd.h"
#include "cloneStamp/YmMavoCloneStampContext.h"
#include "cloneStamp/YmMavoCloneStampManip.h"
#include "cloneStamp/YmMavoCloneStampToolCommand.h"
#include "length/YmMavoLengthContext.h"
#include "length/YmMavoLengthToolCommand.h"
#include "trim/YmMavoTrimContext.h"
#include "trim/YmMavoTrimManip.h"
#include "trim/YmMavoTrimToolCommand.h"
#include "YmMavoBrushManip.h"

#include <Eigen/Geometry>

#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFloatArray.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <nanoflann.hpp>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchThreads.h"
#include "FurNodeStandInData.h"
#include "YGLMavoFur.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeDraw.h"
#include "YmMavoViewProjection.h"

namespace {

constexpr int kPort = 400;

// Strands the fur node grows: 100,000 unless MAVO_BENCH_STRANDS says otherwise (the mirror flood is also
// measured on 1,000,000; the other benchmarks' brushes are sized for 100,000).
double sceneStrands() {
    const char* text = std::getenv("MAVO_BENCH_STRANDS");
    const double n = text ? std::atof(text) : 0.0;
    return n > 0.0 ? n : 100000.0;
}

// Resident bytes of the process now and at their peak since the last resetPeakResident (VmRSS, VmHWM).
std::size_t residentBytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::size_t kb = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0) kb = std::strtoull(line + length, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

// Sets the peak resident size to the present one (Linux: "5" written to clear_refs).
bool resetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct Scene {
    std::unique_ptr<mayasim::Session> session;
    MObject node;
    YmMavoFurNode* fur = nullptr;
    bool ready = false;

    Scene() {
        session = std::make_unique<mayasim::Session>();
        std::string error;
        if (!furnodetest::registerFurNodeType() || !mayasim::makeGLContextCurrent(kPort, kPort, &error)) {
            std::fprintf(stderr, "no scene: %s\n", error.c_str());
            return;
        }
        MHWRender::MDrawRegistry::registerDrawOverrideCreator("drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride",
                                                              ymFurNodeDrawOverride::creator);
        // A 10 x 10 grid of quads over [0, 1]^2.
        const int n = 10;
        MPointArray points;
        MFloatArray u, v;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                points.append(MPoint(double(i) / n, double(j) / n, 0.0));
                u.append(float(i) / n);
                v.append(float(j) / n);
            }
        MIntArray counts, connects;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                counts.append(4);
                const int a = j * (n + 1) + i;
                for (int k : {a, a + 1, a + n + 2, a + n + 1}) connects.append(k);
            }
        MFnMesh fn;
        MObject mesh = fn.create(points.length(), counts.length(), points, counts, connects, u, v);
        fn.assignUVs(counts, connects);
        MDagPath meshPath;
        MDagPath::getAPathTo(mesh, meshPath);
        meshPath.extendToShape();
        node = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        fur = dynamic_cast<YmMavoFurNode*>(MFnDependencyNode(node).userNode());
        MDGModifier mod;
        mod.connect(MFnDependencyNode(meshPath.node()).findPlug("worldMesh", true).elementByLogicalIndex(0),
                    MFnDependencyNode(node).findPlug("inputMesh", true));
        mod.doIt();
        MFnDependencyNode(node).findPlug("masterDensity", true).setValue(sceneStrands());
        fur->fur(true);
        // Bend every strand, so that smoothing has work to do.
        YMavoFur& f = *fur->fur(false);
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        for (YMavoStrand* s : all)
            for (std::size_t i = 1; i < s->numVertices(); ++i)
                s->vertices()[i].x += 0.02f * std::sin(float(i) + float(s->index()));
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        const MObject camera = mayasim::createNode("camera");
        MFnCamera(camera).setIsOrtho(true, 1.6);
        MFnTransform(MFnDagNode(camera).parent(0)).setTranslation(MVector(0.5, 0.5, 10.0), MSpace::kTransform);
        MDagPath cameraPath;
        MDagPath::getAPathTo(camera, cameraPath);
        mayasim::setView(0, cameraPath, kPort, kPort);
        mayasim::Image image;
        mayasim::renderView(0, image);
        MSelectionList selection;
        selection.add(MFnDagNode(node).parent(0));
        MGlobal::setActiveSelectionList(selection);
        ready = f.numStrands() > 0;
    }
    YMavoFur& groom() { return *fur->fur(false); }
};

Scene& scene() {
    static Scene s;
    return s;
}

// One comb stroke's command, pressed at (200, 200): the whole groom under its ring, no fall-off.
void setUpComb(YmMavoCombToolCommand& c, Scene& s) {
    c.setView(M3dView::active3dView());
    MObjectArray nodes;
    nodes.append(s.node);
    c.setTargetFurNodes(nodes);
    c.setActionMode(YmMavoCombManip::Comb);
    c.setRadius(2000.0f);
    c.setFallOff(0.0f);
    c.setPreserveLength(true);
    c.addPointToPath(200, 200);
}

// One smooth step's arguments (mode 0) at the port's centre, its ring of `radius` pixels (by default over
// the whole groom).
MArgList smoothArgs(int radius = 2000) {
    MArgList args;
    for (int v : {200, 200, 0, 0, radius, 0, 0}) args.addArg(v);
    args.addArg(1.0);
    args.addArg(4.0);
    args.addArg(false);
    args.addArg(MString("1,0,1,0,1,1"));
    return args;
}

void BM_CombStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    std::size_t undoBytes = 0;
    for (auto _ : state) {
        YmMavoCombToolCommand c;
        setUpComb(c, s);
        c.addPointToPathAndExecute(203, 201);
        state.PauseTiming();
        undoBytes = c.undoBytes();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["strands"] = double(s.groom().numStrands());
    state.counters["undoBytes"] = double(undoBytes);
}

// The same step with the strands its screen search finds handed to it (one untimed search beforehand):
// the step's own work, which the goal compares with the floor.
void BM_CombStepWithoutSearch(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    std::vector<YMavoStrand*> found;
    s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 4000, 4000, found, YMavoSelectMode(2));
    std::size_t undoBytes = 0;
    for (auto _ : state) {
        YmMavoCombToolCommand c;
        setUpComb(c, s);
        c.addPointToPathAndExecuteOn(203, 201, found);
        state.PauseTiming();
        undoBytes = c.undoBytes();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["found"] = double(found.size());
    state.counters["undoBytes"] = double(undoBytes);
}

void BM_ScreenSearch(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    std::vector<YMavoStrand*> found;
    for (auto _ : state) {
        s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 4000, 4000, found, YMavoSelectMode(2));
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}

void BM_SmoothStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    for (auto _ : state) {
        YmMavoSmoothToolCommand c;
        const MArgList args = smoothArgs();
        c.doIt(args);
        state.PauseTiming();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["strands"] = double(s.groom().numStrands());
}

// The same step with the strands its screen search finds handed to it (one untimed search beforehand).
void BM_SmoothStepWithoutSearch(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    std::vector<YMavoStrand*> found;
    s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 4000, 4000, found, YMavoSelectMode(2));
    for (auto _ : state) {
        YmMavoSmoothToolCommand c;
        const MArgList args = smoothArgs();
        c.doItOn(args, found);
        state.PauseTiming();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["found"] = double(found.size());
}

// The floor: every vertex to world space through the double matrix, projected to pixels, blended towards
// a target, taken back through the inverse, and each strand copied once for undo.
void BM_Floor(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    YMavoFur& f = s.groom();
    const std::size_t n = f.numVerticesPerStrand(), count = f.numStrands();
    const Yhmat3<double> M = f.surfaceMatrix();
    Yhmat3<double> Minv;
    Minv.assign_inverse(M);
    M3dView view = M3dView::active3dView();
    YmMavoViewProjection projection;
    projection.set(view);
    std::vector<Yvec3<float>> work(f.vertexBuffer().positions.begin(), f.vertexBuffer().positions.end());
    std::vector<Yvec3<float>> undo(work.size());
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (long k = 0; k < long(count); ++k) {
            Yvec3<float>* v = work.data() + std::size_t(k) * n;
            std::copy_n(v, n, undo.data() + std::size_t(k) * n);
            for (std::size_t i = 0; i < n; ++i) {
                const Yvec3<double> w = Yvec3<double>(v[i].x, v[i].y, v[i].z) * M;
                short sx, sy;
                if (!projection.worldToView(MPoint(w.x, w.y, w.z), sx, sy)) continue;
                const float g = 0.001f;
                const Yvec3<double> q(w.x + 0.001 * (sx - 200), w.y, w.z);
                const Yvec3<double> b(q.x * g + w.x * (1.0f - g), q.y * g + w.y * (1.0f - g), q.z * g + w.z * (1.0f - g));
                const Yvec3<double> back = b * Minv;
                v[i] = Yvec3<float>(float(back.x), float(back.y), float(back.z));
            }
        }
        benchmark::DoNotOptimize(work.data());
    }
}

// The bend tool's arguments: a brush of `radius` dragged from pixel (px, py) to (x, y), or below 0 a flood of
// every enabled strand; accumulate bender, bend over the whole strand, follicle tilt, tangent turn and polar
// spin, no tangent bend.
MArgList bendArgs(double radius, double x, double y, int px, int py) {
    MArgList a;
    for (double v : {radius, 0.0, 0.0, 1.0, 10.0, 0.0, x, y}) a.addArg(v);
    a.addArg(px);
    a.addArg(py);
    a.addArg(false);
    for (double v : {10.0, 0.0, 1.0, 0.0, 0.0}) a.addArg(v);
    for (bool v : {false, false, false, false}) a.addArg(v);
    a.addArg(MString("1,0,2,0,1,2"));
    a.addArg(1.0);
    for (double v : {5.0, 10.0, 1.0, 2.0}) a.addArg(v);
    a.addArg(1);
    a.addArg(1.0);
    a.addArg(8);
    a.addArg(0.5);
    return a;
}
MArgList bendFloodArgs() { return bendArgs(-1.0, -1.0, -1.0, -1, -1); }

// Vertex rotations a flood's benders make per strand of n vertices with these arguments: the follicle tilt,
// the tangent turn and the polar spin turn n - 1 vertices each; every vertex i of the bend range turns the
// n - i vertices from it to the tip.
std::size_t bendRotationsPerStrand(std::size_t n) { return 3 * (n - 1) + n * (n - 1) / 2; }

// Times one bend command's step per iteration (its undo not timed); the strands the last one recorded.
std::size_t timeBendSteps(benchmark::State& state, const MArgList& args) {
    std::size_t strands = 0;
    for (auto _ : state) {
        YmMavoBendingToolCommand c;
        c.doIt(args);
        state.PauseTiming();
        strands = c.bendUndoPoses().size();
        c.state(2);
        c.undoIt();
        state.ResumeTiming();
    }
    return strands;
}

void BM_BendFlood(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    // One thread, as the floor (the edit batch that closes the flood would otherwise use every core).
    const mavobench::Threads one(1);
    const std::size_t strands = timeBendSteps(state, bendFloodArgs());
    state.counters["strands"] = double(strands);
    state.counters["rotations"] = double(strands * bendRotationsPerStrand(s.groom().numVerticesPerStrand()));
}

// The floor: the same number of vertex rotations with Eigen's AngleAxisd on a plain array, one rotation
// matrix per turn as the benders build one quaternion per turn.
void BM_BendFloor(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    YMavoFur& f = s.groom();
    const std::size_t n = f.numVerticesPerStrand(), count = f.numStrands();
    std::vector<Eigen::Vector3d> work;
    for (const Yvec3<float>& p : f.vertexBuffer().positions) work.emplace_back(p.x, p.y, p.z);
    const Eigen::Vector3d axis = Eigen::Vector3d(0.3, 0.9, 0.1).normalized();
    std::size_t rotations = 0;
    for (auto _ : state) {
        rotations = 0;
        for (std::size_t k = 0; k < count; ++k) {
            Eigen::Vector3d* v = work.data() + k * n;
            auto turn = [&](std::size_t from, const Eigen::Vector3d& c, double angle) {
                const Eigen::Matrix3d r = Eigen::AngleAxisd(angle, axis).toRotationMatrix();
                for (std::size_t j = from; j < n; ++j) v[j] = c + r * (v[j] - c);
                rotations += n - from;
            };
            turn(1, v[0], 1e-3);
            for (std::size_t i = 1; i < n; ++i) turn(i, v[i - 1], 1e-3);
            turn(1, v[0], 1e-3);
            turn(1, v[0], 1e-3);
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["rotations"] = double(rotations);
}

// The flood's benders alone, without the command around them: every strand of the groom planned and bent
// (accumulate bender, first touch, the flood's angles; each strand's direction from its index) in groups of
// state.range(0) strands, 2 as the flood hands them now, 4 for the four-lane form; state.range(1) 0 keeps
// them on the two-lane forms, as before the four-lane kernels. Fresh records and the start shape are put back
// untimed; the 99 vertex rotations per strand are BM_BendFloor's.
void BM_Benders(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    YMavoFur& f = s.groom();
    const std::size_t n = f.numVerticesPerStrand(), count = f.numStrands();
    const std::size_t group = std::size_t(state.range(0));
    const std::vector<Yvec3<float>> start(f.vertexBuffer().positions.begin(), f.vertexBuffer().positions.end());
    YmMavoBendStroke stroke;
    stroke.allStrands = true;
    stroke.bendStart = 0.0;
    stroke.bendEnd = 1.0;
    stroke.bendAngleMin = 10.0;
    stroke.tangentAngle = 10.0;
    stroke.follicleAngleMin = 5.0;
    stroke.follicleAngleMax = 10.0;
    stroke.polarAngleMin = 1.0;
    stroke.polarAngleMax = 2.0;
    stroke.noiseMode = 1;
    std::vector<YmMavoBendStrandData> records(count);
    std::vector<YmMavoAccumulateStrandBender> benders;
    benders.reserve(count);
    YmMavoStrandBender::allowWideLanes(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        Yvec3<float>* positions = f.vertexBuffer().positions.data();
        std::copy(start.begin(), start.end(), positions);
        for (std::size_t k = 0; k < count; ++k)
            records[k] = YmMavoBendStrandData::fromStrand(f.strands()[k]->vertices(), n, 1.0);
        srand48(7);
        benders.clear();
        state.ResumeTiming();
        YmMavoStrandBender* batch[4];
        YmMavoStrandBender::Plan plans[4];
        for (std::size_t first = 0; first < count; first += group) {
            const std::size_t m = std::min(group, count - first);
            for (std::size_t k = 0; k < m; ++k) {
                const double a = 0.618 * double(first + k);
                benders.emplace_back(&f, first + k, &records[first + k], MVector(std::cos(a), 0.3, std::sin(a)),
                                     &stroke);
                batch[k] = &benders.back();
                batch[k]->planBend(true, plans[k]);
            }
            if (m == 2)
                YmMavoStrandBender::bendAsPlanned(*batch[0], plans[0], *batch[1], plans[1]);
            else
                YmMavoStrandBender::bendAsPlanned(batch, plans, m);
        }
        benchmark::DoNotOptimize(positions);
    }
    std::copy(start.begin(), start.end(), f.vertexBuffer().positions.data());
    state.counters["strands"] = double(count);
    state.counters["wideLanes"] = YmMavoStrandBender::wideLanes() ? 1.0 : 0.0;
    YmMavoStrandBender::allowWideLanes(true);
}

// The brush's arguments: radius 0.18, no fall-off, plain ramps, full opacity, no offset, bend or variation.
MArgList brushArgs() {
    MArgList a;
    a.addArg(0.18);
    a.addArg(0.0);
    a.addArg(MString("0,1,2,1,0,2"));
    for (double v : {0.0, 0.0}) a.addArg(v);
    for (int v : {0, 0}) a.addArg(v);
    a.addArg(0.0);
    a.addArg(MString("0,1,2,1,0,2"));
    a.addArg(1.0);
    a.addArg(MString("0,1,2,1,0,2"));
    for (double v : {0.0, 0.0, 0.0}) a.addArg(v);
    a.addArg(false);
    a.addArg(0);
    return a;
}

// A brush stroke of state.range(0) points along y = 0.5 on state.range(1) threads whose last `steps` steps
// are brushed one point at a time (the command's first, one-pixel step stops at its test and keeps the
// arguments); only the last step is timed, and its undo is not.
void timeBrushStrokeEnd(benchmark::State& state, int steps) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    const int points = int(state.range(0));
    mavobench::Threads threads(state.range(1));
    std::size_t caught = 0;
    for (auto _ : state) {
        state.PauseTiming();
        YmMavoBrushToolCmd c;
        c.doIt(brushArgs());
        const auto along = [&](int k) { return MPoint(0.1 + 0.5 * double(k) / double(points - 1), 0.5, 0.0); };
        for (int k = 0; k < points - steps; ++k) {
            c.strokePoints().append(along(k));
            c.strokeNormals().append(MVector(0.0, 0.0, 1.0));
        }
        for (int k = points - steps; k < points; ++k) {
            c.strokePoints().append(along(k));
            c.strokeNormals().append(MVector(0.0, 0.0, 1.0));
            if (k + 1 == points) state.ResumeTiming();
            c.applyBrushing(along(k - 1), along(k));
        }
        state.PauseTiming();
        caught = c.caughtStrands();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["caught"] = double(caught);
}

// One brush step with a stroke of state.range(0) points so far along y = 0.5, the brush at its end catching
// the strands within 0.18 of it (about 10k of the 100k), on state.range(1) threads: the trace is rebuilt
// from every point (the host's curve, on the calling thread) and each caught strand laid along it. The
// brush finds its strands through the groom's root tree, not the screen search.
void BM_BrushStep(benchmark::State& state) { timeBrushStrokeEnd(state, 1); }

BENCHMARK(BM_BrushStep)->ArgsProduct({{10, 100, 1000}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// The same stroke brushed step by step over its last 20 points (untimed), the brush moving along y = 0.5,
// then the step at its end timed: the strands caught at the earlier steps are laid further along the trace
// as it grows past their vertices, each vertex reached asking the host's trace for its target (strands
// caught at different steps ask different lengths).
void BM_BrushStepAlongAStroke(benchmark::State& state) { timeBrushStrokeEnd(state, 20); }

BENCHMARK(BM_BrushStepAlongAStroke)->ArgsProduct({{100, 1000}, {1, 16}})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// The host question a brush step asks per vertex the trace grows past: a point at a length along a trace of
// 12 edit points (one per strand vertex), for 10,000 distinct lengths, on the calling thread.
void BM_TraceQuestions(benchmark::State& state) {
    MPointArray points;
    for (int k = 0; k < 12; ++k) points.append(MPoint(0.05 * k, 0.5 + 0.02 * std::sin(0.7 * k), 0.0));
    MObject data = MFnNurbsCurveData().create();
    MFnNurbsCurve trace;
    trace.createWithEditPoints(points, 3, MFnNurbsCurve::kOpen, false, false, true, data);
    const double length = trace.length(0.001);
    constexpr int kQuestions = 10000;
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < kQuestions; ++k) {
            MPoint p;
            trace.getPointAtParam(trace.findParamFromLength(length * (0.2 + 0.6 * k / kQuestions)), p, MSpace::kObject);
            sum += p.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["questions"] = double(kQuestions);
}

BENCHMARK(BM_TraceQuestions)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// One eccentricity step at the port's centre, its brush (0.18, fall-off 0.02) over about 10k of the 100k
// strands found through the root tree, on state.range(0) threads: the wave of every chosen strand under
// it, with the undo and redo poses. The command's first step (choosing the strands the effect reaches,
// once per stroke) goes off the surface and is not timed, nor is the undo.
MArgList eccentricityArgs(int x, int y) {
    MArgList a;
    a.addArg(x);
    a.addArg(y);
    for (double v : {0.18, 0.02, 0.0, 0.0}) a.addArg(v);
    a.addArg(MString("0,1,2,1,1,2"));
    for (double v : {2.0, 4.0, 0.02, 0.04, 100.0}) a.addArg(v);
    a.addArg(MString("0,1,2,1,0,2"));
    a.addArg(0.37);
    return a;
}

void BM_EccentricityStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    std::size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        YmMavoEccentricityToolCommand c;
        c.doIt(eccentricityArgs(-30000, -30000));
        state.ResumeTiming();
        c.doIt(eccentricityArgs(200, 200));
        state.PauseTiming();
        changed = c.undoPoses().size();
        c.undoIt();
        state.ResumeTiming();
    }
    state.counters["caught"] = double(changed);
}

BENCHMARK(BM_EccentricityStep)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// One bend step at the port's centre (a drag of 5 pixels), its brush of radius 0.18 over about 10k of the
// 100k strands found through the root tree (no screen search), on state.range(0) threads: each strand under
// it bent by the flood's bender settings and the undo and redo poses kept. The undo is not timed.
MArgList bendStepArgs() { return bendArgs(0.18, 205.0, 200.0, 200, 200); }

void BM_BendStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    state.counters["caught"] = double(timeBendSteps(state, bendStepArgs()));
}

BENCHMARK(BM_BendStep)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A smooth step (mode 0) whose ring of 45 pixels (0.18 on the groom) covers about 10k of the 100k strands,
// handed the strands its screen search finds (one untimed search beforehand; BM_ScreenSearchOfTheRing times
// it), on state.range(0) threads.
constexpr int kRing = 45;

void BM_SmoothStepOfTheRing(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    mavobench::Threads threads(state.range(0));
    std::vector<YMavoStrand*> found;
    s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 2 * kRing, 2 * kRing, found,
                                                                 YMavoSelectMode(2));
    for (auto _ : state) {
        YmMavoSmoothToolCommand c;
        const MArgList args = smoothArgs(kRing);
        c.doItOn(args, found);
        state.PauseTiming();
        c.undoIt();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["found"] = double(found.size());
}

void BM_ScreenSearchOfTheRing(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    std::vector<YMavoStrand*> found;
    for (auto _ : state) {
        s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 2 * kRing, 2 * kRing, found,
                                                                     YMavoSelectMode(2));
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}

BENCHMARK(BM_SmoothStepOfTheRing)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScreenSearchOfTheRing)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The brush manipulator the ring contexts share, registered once in the process.
bool brushManipRegistered() {
    static const bool registered = mayasim::registerNode(YmMavoBrushManip::typeName, YmMavoBrushManip::id,
                                                         YmMavoBrushManip::creator, YmMavoBrushManip::initialize,
                                                         MPxNode::kManipContainer);
    return registered;
}

// One length stroke through the context's events on state.range(0) threads: a press at the port's centre and
// a drag of 3 pixels, its brush of radius 0.18 (no fall-off) over about 10k of the 100k strands found through
// the root tree (no screen search), every strand under it scaled by 1.2 with the jitter's draws. The undo is
// not timed; `changed` counts the strands the stroke moved.
void BM_LengthStroke(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    static bool registered = false;
    if (!registered) {
        registered = brushManipRegistered() &&
                     mayasim::registerContextCommand("ymMavoLengthContext", YmMavoLengthContextCommand::creator,
                                                     "ymMavoLengthToolCommand", YmMavoLengthToolCommand::creator) &&
                     mayasim::executeMel("ymMavoLengthContext lengthBench");
    }
    if (!registered || !mayasim::executeMel("setToolTo lengthBench; ymMavoLengthContext -e -radius 0.18 -fallOff 0 "
                                            "lengthBench") ||
        !mayasim::movePointer({1, 1}))
        return state.SkipWithError("no length context");
    mavobench::Threads threads(state.range(0));
    const std::vector<Yvec3<float>> before(s.groom().vertexBuffer().positions.begin(),
                                           s.groom().vertexBuffer().positions.end());
    const std::size_t n = s.groom().numVerticesPerStrand();
    std::size_t changed = 0;
    for (auto _ : state) {
        mayasim::stroke({{200, 200}, {203, 200}});
        state.PauseTiming();
        const Yvec3<float>* after = s.groom().vertexBuffer().positions.data();
        changed = 0;
        for (std::size_t k = 0; k + n <= before.size(); k += n)
            changed += std::memcmp(&before[k], after + k, n * sizeof(Yvec3<float>)) != 0;
        mayasim::undo();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["changed"] = double(changed);
}

BENCHMARK(BM_LengthStroke)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The trim context, registered once in the process and made the current tool, its back-face culling off (the
// camera looks down the strands, which stand on the surface towards it).
YmMavoTrimContext* trimContext() {
    static const bool registered =
        mayasim::registerNode(YmMavoTrimManip::typeName, YmMavoTrimManip::id, YmMavoTrimManip::creator,
                              YmMavoTrimManip::initialize, MPxNode::kManipContainer) &&
        mayasim::registerContextCommand("ymMavoTrimContext", YmMavoTrimContextCommand::creator,
                                        "ymMavoTrimToolCommand", YmMavoTrimToolCommand::creator) &&
        mayasim::executeMel("ymMavoTrimContext trimBench");
    if (!registered || !mayasim::executeMel("setToolTo trimBench; ymMavoTrimContext -e -backFaceCull false trimBench") ||
        !mayasim::movePointer({1, 1}))
        return nullptr;
    return dynamic_cast<YmMavoTrimContext*>(mayasim::findContext("trimBench"));
}

// The strands leaning 45 degrees along x, each keeping its segment lengths, while a trim row runs (as a groomer
// trims a combed groom across its lie), and put back after it.
class LeaningStrands {
public:
    explicit LeaningStrands(YMavoFur& f) : m_fur(f), m_before(f.vertexBuffer().positions.begin(), f.vertexBuffer().positions.end()) {
        const Yvec3<float> lean = Yvec3<float>(1.0f, 0.0f, 1.0f) / std::sqrt(2.0f);
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        f.startUpdatingStrands();
        for (YMavoStrand* s : all) {
            Yvec3<float>* p = s->vertices();
            float along = 0.0f;
            for (std::size_t i = 1; i < s->numVertices(); ++i) {
                along += (m_before[s->index() * s->numVertices() + i] - m_before[s->index() * s->numVertices() + i - 1]).length();
                p[i] = p[0] + lean * along;
            }
        }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        mayasim::Image image;
        mayasim::renderView(0, image);
    }
    ~LeaningStrands() {
        std::vector<YMavoStrand*> all(m_fur.strands().begin(), m_fur.strands().end());
        m_fur.startUpdatingStrands();
        std::copy(m_before.begin(), m_before.end(), m_fur.vertexBuffer().positions.data());
        m_fur.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
        mayasim::Image image;
        mayasim::renderView(0, image);
    }

private:
    YMavoFur& m_fur;
    const std::vector<Yvec3<float>> m_before;
};

// The straight trim line of the rows below: vertical, across the port's centre, over the leaning strands; its
// rectangle (one pixel wide) holds the strands drawn across its column, about 10k of the 100k, and it cuts
// those whose lie crosses the plane it sweeps between its ends.
constexpr short kTrimFrom[2] = {200, 175}, kTrimTo[2] = {200, 225};

void searchTheTrimLine(Scene& s, std::vector<YMavoStrand*>& found) {
    s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(
        0.5f * float(kTrimFrom[0] + kTrimTo[0]), 0.5f * float(kTrimFrom[1] + kTrimTo[1]),
        std::max(1.0f, float(std::abs(kTrimTo[0] - kTrimFrom[0]))),
        std::max(1.0f, float(std::abs(kTrimTo[1] - kTrimFrom[1]))), found, YMavoSelectMode(2));
}

// One straight-line trim step (the cut at the release of a middle-button drag) on state.range(0) threads,
// handed the strands its screen search finds (one untimed search beforehand; BM_ScreenSearchOfTheTrimLine
// times it): each candidate's crossing of the swept plane found, the crossing's pixel checked against the
// line, the strand saved for undo and fitted to its new length. Each stroke is pressed and released at its
// start (untimed: a line of no length cuts nothing) and undone; `cut` counts the strands it cut.
void BM_TrimLineStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    YmMavoTrimContext* context = trimContext();
    if (!context) return state.SkipWithError("no trim context");
    LeaningStrands leaning(s.groom());
    mavobench::Threads threads(state.range(0));
    std::vector<YMavoStrand*> found;
    searchTheTrimLine(s, found);
    const std::vector<Yvec3<float>> before(s.groom().vertexBuffer().positions.begin(),
                                           s.groom().vertexBuffer().positions.end());
    const std::size_t n = s.groom().numVerticesPerStrand();
    const mayasim::PointerEvent start{kTrimFrom[0], kTrimFrom[1], MEvent::kMiddleMouse};
    std::size_t cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!mayasim::press(start)) return state.SkipWithError("the press failed");
        context->startX = kTrimFrom[0];
        context->startY = kTrimFrom[1];
        context->endX = kTrimTo[0];
        context->endY = kTrimTo[1];
        state.ResumeTiming();
        context->trim(found);
        state.PauseTiming();
        const Yvec3<float>* after = s.groom().vertexBuffer().positions.data();
        cut = 0;
        for (std::size_t k = 0; k + n <= before.size(); k += n)
            cut += std::memcmp(&before[k], after + k, n * sizeof(Yvec3<float>)) != 0;
        context->startX = kTrimFrom[0];
        context->startY = kTrimFrom[1];
        if (!mayasim::release(start) || !mayasim::undo()) return state.SkipWithError("no undo");
        if (std::memcmp(before.data(), s.groom().vertexBuffer().positions.data(), before.size() * sizeof(before[0])))
            return state.SkipWithError("the undo did not give the strands back");
        glFinish();
        state.ResumeTiming();
    }
    state.counters["found"] = double(found.size());
    state.counters["cut"] = double(cut);
}

void BM_ScreenSearchOfTheTrimLine(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    LeaningStrands leaning(s.groom());
    std::vector<YMavoStrand*> found;
    for (auto _ : state) {
        searchTheTrimLine(s, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}

BENCHMARK(BM_TrimLineStep)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScreenSearchOfTheTrimLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The clone-stamp tool's manipulator and context, registered once in the process.
bool cloneStampRegistered() {
    static const bool registered =
        brushManipRegistered() &&
        mayasim::registerNode(YmMavoCloneStampManip::typeName, YmMavoCloneStampManip::id,
                              YmMavoCloneStampManip::creator, YmMavoCloneStampManip::initialize,
                              MPxNode::kManipContainer) &&
        mayasim::registerContextCommand("ymMavoCloneStampContext", YmMavoCloneStampContextCommand::creator,
                                        "ymMavoCloneStampToolCommand", YmMavoCloneStampToolCommand::creator);
    return registered;
}

// One clone stamp through the context's events on state.range(0) threads: a click at the port's centre, its
// brush of radius 0.18 (no fall-off) over about 10k of the 100k strands found through the root tree (no
// screen search), stamped from the source ring placed on the same spot (the first stamp of a context). The
// undo is not timed; `stored` counts the strands the stamp recorded.
void BM_CloneStampClick(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    static const bool made =
        cloneStampRegistered() &&
        mayasim::executeMel("ymMavoCloneStampContext stampBench; ymMavoCloneStampContext -e -radius 0.18 -fallOff 0 "
                            "-scaleStrands false stampBench");
    if (!made || !mayasim::executeMel("setToolTo stampBench") || !mayasim::movePointer({1, 1}))
        return state.SkipWithError("no clone-stamp context");
    auto* context = static_cast<YmMavoCloneStampContext*>(mayasim::findContext("stampBench"));
    if (!context) return state.SkipWithError("no clone-stamp context");
    mavobench::Threads threads(state.range(0));
    std::size_t stored = 0;
    for (auto _ : state) {
        mayasim::stroke({{200, 200, MEvent::kLeftMouse, 0}, {200, 200, MEvent::kLeftMouse, 0}});
        state.PauseTiming();
        stored = context->storedStrands().size();
        mayasim::undo();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["stored"] = double(stored);
}

BENCHMARK(BM_CloneStampClick)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A mirror flood of the clone-stamp tool through its context (mirror 0: every strand of the grid lies at
// x >= 0 and is rewritten from the strand rooted nearest to its mirror image), the undo between iterations
// not timed. `undoBytes` is what the flood's undo step holds (both poses of every enabled strand).
void BM_MirrorFlood(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    static const bool made = cloneStampRegistered() && mayasim::executeMel("ymMavoCloneStampContext mirrorBench");
    const bool registered = made && mayasim::executeMel("setToolTo mirrorBench") && mayasim::movePointer({1, 1});
    auto* context = static_cast<YmMavoCloneStampContext*>(mayasim::findContext("mirrorBench"));
    if (!registered || !context) return state.SkipWithError("no clone-stamp context");
    const std::size_t n = s.groom().numVerticesPerStrand();
    // The flood's peak: the most the resident size rose above where it stood when a flood began (the
    // previous flood's undone step is dropped by this one, so its memory is free again by then).
    std::size_t peak = 0;
    bool peakKnown = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = residentBytes("VmRSS:");
        peakKnown = resetPeakResident() && peakKnown;
        state.ResumeTiming();
        context->flood(0);
        state.PauseTiming();
        const std::size_t high = residentBytes("VmHWM:");
        if (high > before && high - before > peak) peak = high - before;
        mayasim::undo();
        state.ResumeTiming();
    }
    const double strands = double(s.groom().enabledStrands().size());
    state.counters["strands"] = strands;
    state.counters["undoBytes"] = 2.0 * strands * double(n) * double(sizeof(Yvec3<float>) + 4);
    state.counters["peakBytes"] = peakKnown ? double(peak) : -1.0;
    state.counters["residentBytes"] = double(residentBytes("VmRSS:"));
}

struct FloorRoots {
    std::vector<Yvec3<float>> points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
using FloorTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, FloorRoots>, FloorRoots,
                                                      3, std::uint32_t>;

// The floor: one nanoflann 1-NN query per strand at its mirrored root (the tree built outside the timing)
// and one copy of the vertex bytes.
void BM_MirrorFloor(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    YMavoFur& f = s.groom();
    FloorRoots roots;
    for (const YMavoStrand* strand : f.strands()) roots.points.push_back(strand->vertices()[0]);
    FloorTree tree(3, roots, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const std::vector<Yvec3<float>> source(f.vertexBuffer().positions.begin(), f.vertexBuffer().positions.end());
    std::vector<Yvec3<float>> target(source.size());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const Yvec3<float>& root : roots.points) {
            const float q[3] = {-root.x, root.y, root.z};
            std::uint32_t id = 0;
            float d = 0.0f;
            tree.knnSearch(q, 1, &id, &d);
            sum += id;
        }
        std::memcpy(target.data(), source.data(), source.size() * sizeof(Yvec3<float>));
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["queries"] = double(roots.points.size());
}

// One colour dab (vertex-colour mode, every strand under the ring) without its screen search, which
// BM_ScreenSearch times: every vertex of every strand projected to the port, tested against the ring and
// repainted, the undo and redo records kept. Each iteration is the first dab of a fresh stroke (the
// command's set-up and the undo between iterations are not timed).
MArgList colourDabArgs(int x, int y, int r) {
    MArgList a;
    for (int v : {x, y, r, 2}) a.addArg(v);
    for (double v : {1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.2, 0.6, 0.4, 1.0}) a.addArg(v);
    return a;
}

void BM_ColourDab(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    std::vector<YMavoStrand*> found;
    s.fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(200, 200, 4000, 4000, found, YMavoSelectMode(2));
    const MArgList dab = colourDabArgs(200, 200, 2000);
    std::size_t painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<YmMavoColorToolCommand>();
        // A first dab far off the port finds the fur node and paints nothing.
        c->doIt(colourDabArgs(-30000, -30000, 1));
        state.ResumeTiming();
        c->paintStrands(dab, found);
        state.PauseTiming();
        painted = c->touchedStrands();
        c->undoIt();
        c.reset();
        // The search and the undo's redraw leave llvmpipe's threads drawing; they finish before the clock runs.
        glFinish();
        state.ResumeTiming();
    }
    state.counters["found"] = double(found.size());
    state.counters["painted"] = double(painted);
}

// The floor: the same vertices projected to port pixels through one double 4x4 matrix (the groom's
// transformation joined with the view's) and tested against the ring, in a plain loop.
void BM_ColourDabFloor(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready) return state.SkipWithError("no scene");
    YMavoFur& f = s.groom();
    M3dView view = M3dView::active3dView();
    MMatrix modelView, projection;
    view.modelViewMatrix(modelView);
    view.projectionMatrix(projection);
    const Yhmat3<double>& g = f.surfaceMatrix();
    MMatrix groom;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) groom(r, c) = g(r, c);
    const MMatrix m = groom * modelView * projection;
    const double w = view.portWidth(), h = view.portHeight();
    const auto& p = f.vertexBuffer().positions;
    std::vector<unsigned char> inside(p.size());
    for (auto _ : state) {
        for (std::size_t j = 0; j < p.size(); ++j) {
            const double x = p[j].x, y = p[j].y, z = p[j].z;
            const double cw = x * m(0, 3) + y * m(1, 3) + z * m(2, 3) + m(3, 3);
            const double px = std::floor(((x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0)) / cw + 1.0) * 0.5 * w);
            const double py = std::floor(((x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1)) / cw + 1.0) * 0.5 * h);
            const double dx = px - 200.0, dy = py - 200.0;
            inside[j] = px >= 0.0 && py >= 0.0 && px < w && py < h && dx * dx + dy * dy <= 2000.0 * 2000.0;
        }
        benchmark::DoNotOptimize(inside.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(p.size());
}


BENCHMARK(BM_MirrorFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MirrorFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BendFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BendFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Benders)->Args({2, 0})->Args({2, 1})->Args({4, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CombStep)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CombStepWithoutSearch)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScreenSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SmoothStep)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SmoothStepWithoutSearch)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ColourDabFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ColourDab)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// llvmpipe draws on the calling thread here, as in the test suites (scripts/test.sh), unless the environment
// asks otherwise: with its own threads, those the untimed screen search starts keep running beside the timed
// steps, and their real time then measures the machine's load rather than the step.
int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
