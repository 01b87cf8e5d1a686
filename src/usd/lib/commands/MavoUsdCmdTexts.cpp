#include "commands/MavoCmdFrame.h"
#include "commands/MavoUsdCmd.h"

// Each table is indexed by its command's result code; a code outside it reads as "".
namespace {
const char* const kCreateTexts[] = {"", "Invalid input curves prim", "Invalid input mesh prim",
                                    "Could not create output prim", "Unable to convert curves to strands"};
const char* const kExportTexts[] = {"", "Invalid input prim", "Could not create output prim",
                                    "Failed to execute procedural", "Invalid parameter"};
const char* const kComputeClumpsTexts[] = {"",
                                           "Invalid fur node",
                                           "Could not find clump region",
                                           "Invalid clumping data",
                                           "Could not create output prim",
                                           "Failed to execute procedural",
                                           "Invalid parameter"};
const char* const kAttachDeformerTexts[] = {"",
                                            "Invalid fur node",
                                            "Invalid skinning node",
                                            "Failed to execute procedural",
                                            "Could not create output prim",
                                            "Invalid parameter"};
}  // namespace

namespace MavoUsdCmd {

const char* CreateResultToString(int code) { return MavoUsdCmdFrame::ResultText(kCreateTexts, code); }
const char* ExportResultToString(int code) { return MavoUsdCmdFrame::ResultText(kExportTexts, code); }
const char* ComputeClumpsResultToString(int code) { return MavoUsdCmdFrame::ResultText(kComputeClumpsTexts, code); }
const char* AttachDeformerResultToString(int code) {
    return MavoUsdCmdFrame::ResultText(kAttachDeformerTexts, code);
}

}  // namespace MavoUsdCmd
