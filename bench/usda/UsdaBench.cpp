// Writing and reading a usda layer with a 1M-point mesh and 100k curves (8 points each), and
// reading a prim with many properties.
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/schema.h>

#include <benchmark/benchmark.h>

#include <random>

// Times the usda text format in both directions with Google Benchmark. BuildLayer fills one
// anonymous layer in memory, which the write benchmark exports to a string over and over, and
// which the read benchmark exports once and then parses repeatedly. A third benchmark parses
// generated text with many small properties instead of a few huge arrays. Input is prepared before
// each timing loop, so its cost stays out of the results.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

SdfLayerRefPtr BuildLayer() {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("bench");
    // The fixed seed gives every call the same point values, so both benchmarks that use this
    // layer handle the same text.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-10, 10);
    const size_t meshPoints = 1000000, curves = 100000, perCurve = 8;
    VtVec3fArray points(meshPoints);
    for (GfVec3f &p : points)
        p = GfVec3f(u(rng), u(rng), u(rng));
    // Each point is used by exactly one face: 1000000 / 4 = 250000 quads, face 0 taking indices 0
    // to 3, face 1 taking 4 to 7. The point count must stay a multiple of 4, or the counts no
    // longer add up to the number of indices.
    VtIntArray faceCounts(meshPoints / 4, 4), faceIndices(meshPoints);
    for (size_t i = 0; i < meshPoints; ++i)
        faceIndices[i] = int(i);
    // Creates the attribute spec along with its missing parent prim; the spec must exist before
    // its default is set below.
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Mesh.points"), SdfValueTypeNames->Point3fArray);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Mesh.faceVertexCounts"), SdfValueTypeNames->IntArray);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Mesh.faceVertexIndices"), SdfValueTypeNames->IntArray);
    // Take moves the array into the value without copying it, leaving the local one empty, so
    // nothing after this may read its size.
    layer->SetField(SdfPath("/Mesh.points"), SdfFieldKeys->Default, VtValue::Take(points));
    layer->SetField(SdfPath("/Mesh.faceVertexCounts"), SdfFieldKeys->Default, VtValue::Take(faceCounts));
    layer->SetField(SdfPath("/Mesh.faceVertexIndices"), SdfFieldKeys->Default, VtValue::Take(faceIndices));
    VtVec3fArray curvePoints(curves * perCurve);
    for (GfVec3f &p : curvePoints)
        p = GfVec3f(u(rng), u(rng), u(rng));
    VtIntArray counts(curves, int(perCurve));
    // One width per control point, 100000 * 8 = 800000 in all.
    VtFloatArray widths(curves * perCurve, 0.01f);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Curves.points"), SdfValueTypeNames->Point3fArray);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Curves.curveVertexCounts"), SdfValueTypeNames->IntArray);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Curves.widths"), SdfValueTypeNames->FloatArray);
    layer->SetField(SdfPath("/Curves.points"), SdfFieldKeys->Default, VtValue::Take(curvePoints));
    layer->SetField(SdfPath("/Curves.curveVertexCounts"), SdfFieldKeys->Default, VtValue::Take(counts));
    layer->SetField(SdfPath("/Curves.widths"), SdfFieldKeys->Default, VtValue::Take(widths));
    return layer;
}

void BM_UsdaWrite(benchmark::State &state) {
    SdfLayerRefPtr layer = BuildLayer();
    std::string text;
    for (auto _ : state) {
        if (!layer->ExportToString(&text))
            state.SkipWithError("export failed");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UsdaWrite)->Unit(benchmark::kMillisecond);

void BM_UsdaRead(benchmark::State &state) {
    std::string text;
    BuildLayer()->ExportToString(&text);
    for (auto _ : state) {
        // A fresh layer per pass keeps earlier content out of the parse; its creation and teardown
        // fall within the measured time.
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        if (!layer->ImportFromString(text))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(layer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UsdaRead)->Unit(benchmark::kMillisecond);

// One prim with many properties (attributes and relationships): reading stays linear in their
// number, so the time per property should not grow with the argument.
void BM_UsdaReadManyProperties(benchmark::State &state) {
    const int n = int(state.range(0));
    std::string text = "#usda 1.0\ndef \"A\"\n{\n";
    for (int i = 0; i < n; ++i)
        text += "    float a" + std::to_string(i) + " = 1\n    prepend rel r" + std::to_string(i) + " = </A>\n";
    text += "}\n";
    for (auto _ : state) {
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        benchmark::DoNotOptimize(layer->ImportFromString(text));
    }
    // Each step of the text loop writes one attribute and one relationship, so n = 10000 counts as
    // 20000 items per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(n) * 2);
}
BENCHMARK(BM_UsdaReadManyProperties)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
