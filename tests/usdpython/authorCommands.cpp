// Runs Create on the curves and mesh prims of a usda file, then Export of the new fur node to the
// relative path "Exported", and prints the stage's usda text: the C++ side of the check that the
// Python bindings call the same commands with the same parameters.
#include <commands/MavoUsdCmd.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>

#include <cstdio>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file.usda> <curves path> <mesh path>\n", argv[0]);
        return 2;
    }
    UsdStageRefPtr stage = UsdStage::Open(argv[1]);
    if (!stage)
        return 2;
    UsdPrim fur;
    const int created = MavoUsdCmd::Create(&fur, stage->GetPrimAtPath(SdfPath(argv[2])),
                                           stage->GetPrimAtPath(SdfPath(argv[3])), MavoUsdCmd::CreateParams());
    MavoUsdCmd::ExportParams params;
    params.outPrimPath = SdfPath("Exported");
    std::vector<UsdPrim> prims;
    const int exported = MavoUsdCmd::Export(&prims, fur, params);
    std::string text;
    stage->GetRootLayer()->ExportToString(&text);
    std::printf("%d %d\n%s", created, exported, text.c_str());
    return 0;
}
