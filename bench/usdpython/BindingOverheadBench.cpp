// The Python binding's overhead on the export: a fur-node prim of 100,000 strands x 12 vertices on a
// 25 x 25 quad growth mesh (at one time), saved to a usda file that both sides open (so they read one layer).
// BM_ExportFromCpp calls MavoUsdCmd::Export from C++; BM_ExportFromPython calls _MavoUsd._Export with
// the same parameters from a Python function run by the interpreter embedded in this process;
// BM_ExportInterleaved runs the two in turn. Each export writes into a new in-memory stage (kept alive
// by the caller: the parameters hold it weakly) and only the export is timed.
#include <Python.h>

#include <benchmark/benchmark.h>
#include <commands/MavoUsdCmd.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>

#include <unistd.h>

#include "BenchFurNodePrim.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

constexpr int kGrid = 25;
constexpr int kPerSubFace = 40;  // 25 x 25 faces x 4 sub-faces x 40 = 100,000 strands
constexpr int kVertices = 12;

std::string writeFixture() {
    PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    mavobench::defineFurNodePrim(stage, kGrid, kPerSubFace, kVertices);
    jentra::MavoUsdFurGeo(stage->GetPrimAtPath(SdfPath("/Geo"))).CreatePointsAttr().Set(mavobench::furGeoPoints(kGrid, 1), 1.0);
    char folder[] = "/tmp/mavo-binding-bench.XXXXXX";
    if (!mkdtemp(folder)) return std::string();
    const std::string path = std::string(folder) + "/fur.usda";
    return stage->GetRootLayer()->Export(path) ? path : std::string();
}

struct Fixture {
    std::string path;
    UsdStageRefPtr stage;
    UsdPrim fur;
    PyObject* run = nullptr;  // the Python side's timed call, returning its export's seconds
    std::string error;

    Fixture() {
        path = writeFixture();
        if (path.empty()) {
            error = "cannot write the fixture";
            return;
        }
        stage = UsdStage::Open(path);
        fur = stage ? stage->GetPrimAtPath(SdfPath("/Fur")) : UsdPrim();
        if (!fur) {
            error = "cannot open the fixture";
            return;
        }
        // The interpreter finds pxr and _MavoUsd in the build's python folder, and the schemas as
        // the tests register them.
        const char* old = std::getenv("PYTHONPATH");
        setenv("PYTHONPATH", (std::string(MAVO_PYTHON_DIR) + (old ? ":" + std::string(old) : "")).c_str(), 1);
        setenv("PXR_PLUGINPATH_NAME", MAVO_SCHEMA_RESOURCES, 1);
        Py_Initialize();
        const std::string code =
            "import time\n"
            "from pxr import Usd, Sdf\n"
            "import _MavoUsd\n"
            "stage = Usd.Stage.Open(" + quoted(path) + ")\n"
            "fur = stage.GetPrimAtPath('/Fur')\n"
            "def run():\n"
            "    params = _MavoUsd._ExportParams()\n"
            "    target = Usd.Stage.CreateInMemory()\n"
            "    params.stage = target\n"
            "    t0 = time.perf_counter()\n"
            "    code, prims = _MavoUsd._Export(fur, params)\n"
            "    t1 = time.perf_counter()\n"
            "    if code != 0 or not prims:\n"
            "        raise RuntimeError('export failed: %d' % code)\n"
            "    return t1 - t0\n";
        PyObject* main = PyImport_AddModule("__main__");
        PyObject* globals = PyModule_GetDict(main);
        PyObject* result = PyRun_String(code.c_str(), Py_file_input, globals, globals);
        if (!result) {
            PyErr_Print();
            error = "the Python side does not start";
            return;
        }
        Py_DECREF(result);
        // Both sides hold the layer now: the file can go.
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
        run = PyDict_GetItemString(globals, "run");
        Py_XINCREF(run);
        if (!run) error = "no run function";
    }
    static std::string quoted(const std::string& s) {
        std::string out = "'";
        for (char c : s) {
            if (c == '\\' || c == '\'') out += '\\';
            out += c;
        }
        return out + "'";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One export from C++, its seconds; negative when it fails.
double exportFromCpp(Fixture& f) {
    // The parameters hold the target weakly: it is kept here for the call.
    const UsdStageRefPtr target = UsdStage::CreateInMemory();
    MavoUsdCmd::ExportParams p;
    p.stage = target;
    std::vector<UsdPrim> out;
    const auto t0 = std::chrono::steady_clock::now();
    const int code = MavoUsdCmd::Export(&out, f.fur, p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return code == 0 && !out.empty() ? seconds : -1.0;
}

// One export from Python, its seconds as the Python side times it; negative when it fails.
double exportFromPython(Fixture& f) {
    PyObject* seconds = PyObject_CallObject(f.run, nullptr);
    if (!seconds) {
        PyErr_Print();
        return -1.0;
    }
    const double out = PyFloat_AsDouble(seconds);
    Py_DECREF(seconds);
    return out;
}

void BM_ExportFromCpp(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    for (auto _ : state) {
        const double seconds = exportFromCpp(f);
        if (seconds < 0.0) return state.SkipWithError("export failed");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ExportFromCpp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportFromPython(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    for (auto _ : state) {
        const double seconds = exportFromPython(f);
        if (seconds < 0.0) return state.SkipWithError("the Python export failed");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ExportFromPython)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Both sides in turn within each iteration, the side that goes first alternating from one iteration
// to the next, so that a change of load falls on both alike. The iteration's time is the pair's;
// the counters give each side's mean over the repetition and the Python side's overhead in percent
// (of the two sums, and of the median pair), so that --benchmark_repetitions=N gives their medians over N repetitions of one run.
void BM_ExportInterleaved(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    double cpp = 0.0, python = 0.0;
    std::vector<double> pairs;  // each pair's Python time over its C++ time
    bool pythonFirst = false;
    for (auto _ : state) {
        double c, p;
        if (pythonFirst) {
            p = exportFromPython(f);
            c = exportFromCpp(f);
        } else {
            c = exportFromCpp(f);
            p = exportFromPython(f);
        }
        pythonFirst = !pythonFirst;
        if (c < 0.0 || p < 0.0) return state.SkipWithError("an export failed");
        cpp += c;
        python += p;
        pairs.push_back(p / c);
        state.SetIterationTime(c + p);
    }
    const double n = double(state.iterations());
    state.counters["cpp_ms"] = 1e3 * cpp / n;
    state.counters["python_ms"] = 1e3 * python / n;
    state.counters["overhead_pct"] = 100.0 * (python - cpp) / cpp;
    // The median pair, less moved by one export that a burst of load slowed.
    std::nth_element(pairs.begin(), pairs.begin() + pairs.size() / 2, pairs.end());
    double middle = pairs[pairs.size() / 2];
    if (pairs.size() % 2 == 0) middle = (middle + *std::max_element(pairs.begin(), pairs.begin() + pairs.size() / 2)) / 2.0;
    state.counters["pair_median_pct"] = 100.0 * (middle - 1.0);
}
BENCHMARK(BM_ExportInterleaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
