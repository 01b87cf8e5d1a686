// The C++ side of the check that the Python bindings call the same commands with the same
// parameters. Two forms, each printing the result codes on the first line and then the root
// layer's usda text:
//   groom <file.usda> <curves path> <mesh path>
//     Create on the curves and mesh prims; ComputeClumps on the new fur node (detection by k-means
//     into 2 clumps, average guide curves at the default "deformer" child); AttachDeformer of those
//     guides; Export of the fur node to the relative path "Exported".
//   braid <file.usda> <braid curves path>
//     The braid export with default parameters (fibers or hulls as the prim says, and debris).
// and one that prints what the braid procedural itself makes of a braid-curves prim at the earliest
// time, with the extrapolated ends its consumers ask for, one array per line ("name v v v ..."):
//   fibers <file.usda> <braid curves path>
//     vertexCounts, points (x y z per vertex), widths, debrisPositions (the translation of each
//     baked debris matrix) and debrisPrototypes (the prototype of each instance).
#include <commands/MavoUsdCmd.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <schema/BraidCurves.h>
#include <usd/BraidProcedural.h>
#include <usd/CmdExport.h>

#include <cstdio>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s groom <file.usda> <curves path> <mesh path>\n"
                         "       %s braid|fibers <file.usda> <braid curves path>\n", self, self);
    return 2;
}

void print(const UsdStageRefPtr& stage, const std::string& codes) {
    std::string text;
    stage->GetRootLayer()->ExportToString(&text);
    std::printf("%s\n%s", codes.c_str(), text.c_str());
}

int groom(const UsdStageRefPtr& stage, const char* curvesPath, const char* meshPath) {
    UsdPrim fur;
    const int created = MavoUsdCmd::Create(&fur, stage->GetPrimAtPath(SdfPath(curvesPath)),
                                           stage->GetPrimAtPath(SdfPath(meshPath)), MavoUsdCmd::CreateParams());
    MavoUsdCmd::ComputeClumpsParams clumps;
    clumps.detectClumps = true;
    clumps.numClumps = 2;
    clumps.buildClumpCurves = 1;
    const int clumped = MavoUsdCmd::ComputeClumps(fur, clumps);
    const UsdPrim guides = stage->GetPrimAtPath(fur.GetPath().AppendChild(TfToken("deformer")));
    const int attached = MavoUsdCmd::AttachDeformer(fur, guides, MavoUsdCmd::AttachDeformerParams());
    MavoUsdCmd::ExportParams params;
    params.outPrimPath = SdfPath("Exported");
    std::vector<UsdPrim> prims;
    const int exported = MavoUsdCmd::Export(&prims, fur, params);
    print(stage, std::to_string(created) + " " + std::to_string(clumped) + " " + std::to_string(attached) + " " +
                     std::to_string(exported));
    return 0;
}

int braid(const UsdStageRefPtr& stage, const char* path) {
    std::vector<UsdPrim> prims;
    const int code = orvo::trelix::usd::CmdExport(&prims, stage->GetPrimAtPath(SdfPath(path)),
                                                  orvo::trelix::usd::CmdExportParams());
    std::string codes = std::to_string(code);
    for (const UsdPrim& p : prims) codes += " " + p.GetPath().GetString();
    print(stage, codes);
    return 0;
}

int fibers(const UsdStageRefPtr& stage, const char* path) {
    const jentra::trelix::usd::BraidCurves curves(stage->GetPrimAtPath(SdfPath(path)));
    if (!curves) return 2;
    orvo::trelix::usd::BraidProcedural p(curves, 2, 0);
    p.updateTimeVaryingProperties();
    p.update(UsdTimeCode::EarliestTime());
    p.updateOutputFibersAndDebris(true);
    std::printf("vertexCounts");
    for (int n : p.vertexCounts) std::printf(" %d", n);
    std::printf("\npoints");
    for (const GfVec3f& v : p.points) std::printf(" %.9g %.9g %.9g", v[0], v[1], v[2]);
    std::printf("\nwidths");
    for (float w : p.widths) std::printf(" %.9g", w);
    std::printf("\ndebrisPositions");
    for (const GfMatrix4d& m : p.debrisXforms) std::printf(" %.17g %.17g %.17g", m[3][0], m[3][1], m[3][2]);
    std::vector<int> prototype(p.debrisXforms.size(), -1);
    for (std::size_t k = 0; k < p.debrisProtoIndices.size(); ++k)
        for (int i : p.debrisProtoIndices[k])
            if (i >= 0 && std::size_t(i) < prototype.size()) prototype[std::size_t(i)] = int(k);
    std::printf("\ndebrisPrototypes");
    for (int k : prototype) std::printf(" %d", k);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    const std::string form = argv[1];
    if (!(form == "groom" && argc == 5) && !((form == "braid" || form == "fibers") && argc == 4)) return usage(argv[0]);
    UsdStageRefPtr stage = UsdStage::Open(argv[2]);
    if (!stage) return 2;
    if (form == "groom") return groom(stage, argv[3], argv[4]);
    return form == "braid" ? braid(stage, argv[3]) : fibers(stage, argv[3]);
}
