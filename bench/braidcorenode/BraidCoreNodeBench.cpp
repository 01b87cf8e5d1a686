// The braid core node's lazy evaluation against a full rebuild, side by side in one run: 50 braid
// curves of 12 control points on one core node.
//
// `BM_OneCurveAgainstAll` times, in every iteration, the move of one control point of one curve and
// the pull of `outUpToDate` after it (one braid rebuilt), and a control point of every curve moved
// and the pull after it (all 50 braids rebuilt), and reports both medians and the median of their
// ratio (`edit_ms` is the move alone: the host's setting of the point and its dirty propagation;
// `reread_ms` the pull after `LockTopology` was set again, which re-reads every braid); the
// counter `withinTenth` is 1 when that ratio is at most 0.1. `BM_OneCurveAgainstAllWithDrawing`
// does the same with the viewport's preparation after each pull (the braids' GL buffers updated in
// the host's offscreen GL context), as a frame of the viewport would.
#include <benchmark/benchmark.h>

#include "BenchStats.h"

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "MayaBraidCoreNode.h"
#include "core/BraidSet.h"

namespace {

constexpr unsigned kBraids = 50;
constexpr unsigned kCVs = 12;

struct Scene {
    std::unique_ptr<mayasim::Session> session;
    MObject core;
    MayaBraidCoreNode* node = nullptr;
    std::vector<MObject> curves;
    bool ready = false;
    unsigned moves = 0;

    Scene() {
        session = std::make_unique<mayasim::Session>();
        if (!mayasim::registerNode(MayaBraidCoreNode::typeName, MayaBraidCoreNode::id, MayaBraidCoreNode::creator,
                                   MayaBraidCoreNode::initialize, MPxNode::kLocatorNode))
            return;
        core = mayasim::createNode(MayaBraidCoreNode::typeName);
        node = static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
        for (unsigned b = 0; b < kBraids; ++b) {
            MPointArray points;
            for (unsigned k = 0; k < kCVs; ++k) points.append(MPoint(0.5 * (b % 10), -1.0 * k, 0.5 * (b / 10) + 0.1 * (k % 2)));
            MDoubleArray knots;
            for (unsigned k = 0; k < kCVs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > kCVs - 3 ? kCVs - 3.0 : k - 2.0));
            MFnNurbsCurve fn;
            fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
            curves.push_back(fn.object());
            MDGModifier mod;
            if (!MayaBraidCoreNode::ConnectCurve(fn.object(), core, b, mod) || !mod.doIt()) return;
        }
        pull();
        ready = node && node->getAllBraids().getNumBraids() == kBraids;
        if (!ready) std::fprintf(stderr, "braid core node bench: the braids were not built\n");
    }
    void pull() {
        MFnDependencyNode(core).findPlug("outUpToDate", true).asBool();
        if (drawing) node->checkAndUpdateBraids();
    }
    // The edit alone (the control point set and the host's dirty propagation), then the pull.
    void editOne() {
        const auto move = moves++;
        MFnNurbsCurve fn(curves[move % kBraids]);
        fn.setCV(5, MPoint(0.5 * (move % 10), -5.0, 0.05 * (moves % 7)));
        fn.updateCurve();
    }
    // Every curve's control point moves, so every braid is re-read and rebuilt.
    void rebuildAll() {
        for (unsigned b = 0; b < kBraids; ++b) editOne();
        pull();
    }
    // Setting the lock to the value it has marks every braid for re-reading.
    void rereadAll() {
        MFnDependencyNode(core).findPlug("LockTopology", true).setBool(false);
        pull();
    }
    bool drawing = false;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

using mavobench::Median;

void OneCurveAgainstAll(benchmark::State& state, bool drawing) {
    Scene& s = TheScene();
    if (!s.ready) return state.SkipWithError("scene not set up");
    if (drawing && !mayasim::makeGLContextCurrent(16, 16)) return state.SkipWithError("no GL context");
    s.drawing = drawing;
    using Clock = std::chrono::steady_clock;
    const auto timed = [](const auto& run) {
        const Clock::time_point start = Clock::now();
        run();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> one, edit, all, reread, ratio;
    for (auto _ : state) {
        const double e = timed([&] { s.editOne(); });
        const double o = e + timed([&] { s.pull(); });
        edit.push_back(e);
        const double a = timed([&] { s.rebuildAll(); });
        reread.push_back(timed([&] { s.rereadAll(); }));
        state.SetIterationTime((o + a) / 1000.0);
        one.push_back(o);
        all.push_back(a);
        ratio.push_back(o / a);
    }
    state.counters["one_ms"] = Median(one);
    state.counters["edit_ms"] = Median(edit);
    state.counters["reread_ms"] = Median(reread);
    state.counters["all_ms"] = Median(all);
    state.counters["oneOverAll"] = Median(ratio);
    state.counters["withinTenth"] = Median(ratio) <= 0.1 ? 1.0 : 0.0;
    s.drawing = false;
}

void BM_OneCurveAgainstAll(benchmark::State& state) { OneCurveAgainstAll(state, false); }
void BM_OneCurveAgainstAllWithDrawing(benchmark::State& state) { OneCurveAgainstAll(state, true); }

BENCHMARK(BM_OneCurveAgainstAll)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_OneCurveAgainstAllWithDrawing)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
