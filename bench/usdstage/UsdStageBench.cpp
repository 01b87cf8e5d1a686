// A traversal of a deep stage: a chain of nested groups (as a groom or debris bake nests its
// meshes) with a mesh at the bottom, the root prim holding a selected variant, as looks exported
// into a variant do. Each prim of the traversal asks whether its children exist, so the stage's
// cost per level decides how the traversal grows with the depth. The floor row walks the same
// prims in the layer alone, where nothing is composed.
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The chain /g/g/.../g/mesh of depth groups in one layer, the root group holding the variant
// set "look" with "a" selected.
SdfLayerRefPtr DeepLayer(int depth) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("deep.usda");
    SdfPath path = SdfPath::AbsoluteRootPath();
    for (int i = 0; i < depth; ++i) {
        path = path.AppendChild(TfToken("g"));
        SdfJustCreatePrimInLayer(layer, path);
        layer->SetField(path, SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
        layer->SetField(path, SdfFieldKeys->TypeName, VtValue(TfToken("Xform")));
    }
    const SdfPath mesh = path.AppendChild(TfToken("mesh"));
    SdfJustCreatePrimInLayer(layer, mesh);
    layer->SetField(mesh, SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
    layer->SetField(mesh, SdfFieldKeys->TypeName, VtValue(TfToken("Mesh")));
    const SdfPath root("/g");
    SdfStringListOp sets;
    sets.SetPrependedItems({"look"});
    layer->SetField(root, SdfFieldKeys->VariantSetNames, VtValue(sets));
    layer->SetField(root, SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "a"}}));
    SdfJustCreatePrimInLayer(layer, SdfPath("/g{look=a}"));
    return layer;
}

void BM_DeepStageTraverse(benchmark::State &state) {
    const int depth = int(state.range(0));
    SdfLayerRefPtr layer = DeepLayer(depth);
    UsdStageRefPtr stage = UsdStage::Open(layer);
    size_t prims = 0;
    for (auto _ : state) {
        // An edit between traversals: each one composes the stage afresh, as after an export.
        layer->SetField(SdfPath("/g"), SdfFieldKeys->Documentation, VtValue(std::to_string(prims)));
        prims = 0;
        for (const UsdPrim &prim : stage->Traverse()) {
            benchmark::DoNotOptimize(prim.GetTypeName());
            ++prims;
        }
    }
    if (prims != size_t(depth) + 1)
        state.SkipWithError("the traversal missed prims");
    state.counters["prims"] = double(prims);
}

void BM_DeepLayerWalkFloor(benchmark::State &state) {
    const int depth = int(state.range(0));
    SdfLayerRefPtr layer = DeepLayer(depth);
    size_t prims = 0;
    for (auto _ : state) {
        prims = 0;
        std::vector<SdfPath> pending{SdfPath("/g")};
        while (!pending.empty()) {
            const SdfPath p = pending.back();
            pending.pop_back();
            benchmark::DoNotOptimize(layer->GetField(p, SdfFieldKeys->TypeName));
            ++prims;
            for (const TfToken &child : layer->GetFieldAs<std::vector<TfToken>>(p, SdfChildrenKeys->PrimChildren))
                pending.push_back(p.AppendChild(child));
        }
    }
    if (prims != size_t(depth) + 1)
        state.SkipWithError("the walk missed prims");
    state.counters["prims"] = double(prims);
}

}  // namespace

BENCHMARK(BM_DeepStageTraverse)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepLayerWalkFloor)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
