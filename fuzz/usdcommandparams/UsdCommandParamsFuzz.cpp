// The parameter records of the USD library's four authoring commands as a script fills them through
// the Python module: each input picks a command and decodes every field of its record from bytes
// (ints at INT_MIN, INT_MAX, negative and zero; doubles NaN, infinite, huge, tiny and negative;
// strings empty, odd or shaped like paths; paths absolute, relative, above the root or naming
// properties; intervals and time lists of such doubles; the output stage unset, the input's own,
// another or one that has expired), then runs the command on a small groom stage: an animated mesh,
// a fur node of eight strands on it, guide curves with the curves skinning API and plain curves to
// make a fur node from.
//
// No call may crash, hang, throw out of the command or allocate without bound. A refused call says
// so the way the commands report every failure, with a code whose text is not empty, and leaves
// the stage it would have written as it was; curves an export or a clump build writes hold together.
//
// Input: a byte picking the command, a byte picking the output stage, then the record's fields in
// their declared order.
#include <pxr/base/gf/interval.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <commands/MavoUsdCmd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "FuzzUsdStage.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Eight strands of five vertices in two rows on a unit quad that rises between times 0 and 2; the
// guides are a skinning prim for AttachDeformer, the curves the input of Create.
const char kGroomStage[] = R"(
def JentraMavoFurGeo "Geo"
{
    point3f[] points.timeSamples = {
        0: [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)],
        2: [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)],
    }
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
}
def JentraMavoFurNode "Fur"
{
    rel mavoFur:furGeo = </Geo>
    float strands:width = 0.01
    float strands:tipScale = 1
    float strands:tipScaleOffset = 0
    point3f[] mavoFur:groomPose:points = [(0.1, 0.3, 0), (0.1, 0.3, 0.1), (0.1, 0.3, 0.2), (0.1, 0.3, 0.3), (0.1, 0.3, 0.4), (0.3, 0.3, 0), (0.3, 0.3, 0.1), (0.3, 0.3, 0.2), (0.35, 0.3, 0.3), (0.4, 0.3, 0.4), (0.5, 0.3, 0), (0.5, 0.3, 0.1), (0.5, 0.3, 0.2), (0.5, 0.3, 0.3), (0.5, 0.3, 0.4), (0.7, 0.3, 0), (0.7, 0.3, 0.1), (0.7, 0.35, 0.2), (0.7, 0.4, 0.3), (0.7, 0.45, 0.4), (0.1, 0.7, 0), (0.1, 0.7, 0.1), (0.1, 0.7, 0.2), (0.1, 0.7, 0.3), (0.1, 0.7, 0.4), (0.3, 0.7, 0), (0.3, 0.7, 0.1), (0.3, 0.7, 0.2), (0.3, 0.7, 0.3), (0.3, 0.7, 0.4), (0.5, 0.7, 0), (0.5, 0.7, 0.1), (0.55, 0.7, 0.2), (0.6, 0.7, 0.3), (0.65, 0.7, 0.4), (0.7, 0.7, 0), (0.7, 0.7, 0.1), (0.7, 0.7, 0.2), (0.7, 0.7, 0.3), (0.7, 0.7, 0.4)]
    uchar[] mavoFur:groomPose:Flags = [19, 19, 19, 19, 19, 19, 19, 19]
    uint[] mavoFur:groomPose:RootSubdF1Index = [0, 0, 0, 0, 0, 0, 0, 0]
    float2[] mavoFur:groomPose:RootSubdF1Params = [(0.1, 0.3), (0.3, 0.3), (0.5, 0.3), (0.7, 0.3), (0.1, 0.7), (0.3, 0.7), (0.5, 0.7), (0.7, 0.7)]
    texCoord2f[] mavoFur:groomPose:RootSubdTextureUV = [(0.1, 0.3), (0.3, 0.3), (0.5, 0.3), (0.7, 0.3), (0.1, 0.7), (0.3, 0.7), (0.5, 0.7), (0.7, 0.7)]
}
def BasisCurves "Guides" (
    prepend apiSchemas = ["JentraMavoSkinningCurvesAPI"]
)
{
    int[] curveVertexCounts = [4]
    point3f[] points = [(0.5, 0.5, 0), (0.5, 0.5, 0.1), (0.5, 0.5, 0.2), (0.5, 0.5, 0.3)]
}
def BasisCurves "Curves"
{
    uniform token type = "cubic"
    uniform token basis = "bspline"
    uniform token wrap = "pinned"
    int[] curveVertexCounts = [4, 6]
    point3f[] points = [(0.2, 0.2, 0), (0.2, 0.2, 0.1), (0.2, 0.2, 0.2), (0.2, 0.2, 0.3), (0.6, 0.6, 0), (0.6, 0.6, 0.1), (0.6, 0.6, 0.2), (0.6, 0.6, 0.3), (0.6, 0.6, 0.4), (0.6, 0.6, 0.5)]
    float[] widths = [0.01] (interpolation = "constant")
}
)";

// Names and path texts a script passes: empty, the commands' defaults, odd characters, relative
// paths reaching above the root, property and variant paths, and the stage's own prims.
const char* const kTexts[] = {"",           "default",      "deformer",       "/Out/curves", "curves",
                              "../x",       "../../../../x", "/Fur",          "/Geo",        "/",
                              "/Fur.prop",  "a:b",          "Fur/deformer",   "*",           "id, base_st",
                              "id;pref\tlength\nbase_st",   "/Fur{v=a}",      ".",           "..",
                              "/Guides",    "/Curves",      "\xc3\xa9t\xc3\xa9", "clumps",   "A B,C"};

const char kChars[] = "abcXYZ019 /.:;,_*{}=[]\t\n\"\\";

std::string text(fuzzbytes::Bytes& in) {
    const unsigned k = in.byte();
    if (k % 2 == 0) return kTexts[(k / 2) % std::size(kTexts)];
    const unsigned length = in.byte() % 13;
    std::string s;
    for (unsigned i = 0; i < length; ++i) s += kChars[in.byte() % (sizeof kChars - 1)];
    return s;
}

SdfPath path(fuzzbytes::Bytes& in) {
    const std::string s = text(in);
    return SdfPath::IsValidPathString(s) ? SdfPath(s) : SdfPath();
}

bool flag(fuzzbytes::Bytes& in) { return in.byte() & 1; }

GfInterval interval(fuzzbytes::Bytes& in) {
    const unsigned k = in.byte();
    if (k % 4 == 0) return GfInterval::GetFullInterval();
    const double lo = fuzzbytes::edgeDouble(in), hi = fuzzbytes::edgeDouble(in);
    return GfInterval(lo, hi, k & 4, k & 8);
}

// Up to a few dozen times, enough for the sort of a list to leave its short-list path; each one
// is an evaluation of the groom.
std::vector<double> times(fuzzbytes::Bytes& in) {
    std::vector<double> t(in.byte() % 40);
    for (double& v : t) v = fuzzbytes::edgeDouble(in);
    return t;
}

// The output stage: unset, the input's own, another in memory, or one that has expired.
UsdStagePtr outputStage(unsigned pick, const UsdStageRefPtr& own, UsdStageRefPtr& other) {
    switch (pick % 4) {
        case 1: return own;
        case 2: other = UsdStage::CreateInMemory(); return other;
        case 3: {
            UsdStageRefPtr dropped = UsdStage::CreateInMemory();
            const UsdStagePtr weak = dropped;
            dropped.Reset();
            return weak;
        }
        default: return UsdStagePtr();
    }
}

// The centre curves of the clumps' density volumes sample a grid whose cells are a quarter of the
// radius, up to the fixed budget of 2^24 samples a clump and a time: a tiny radius fills that
// budget for every clump at every time, minutes of work asked for under the sanitizers (the
// refusals of radii that are not positive or finite still run). Smaller radii run as this one.
constexpr float kLeastCentreRadius = 0.05f;

// Create sizes the groom pose and its curve converters by the vertex count it is given: 2^31 - 1
// vertices a strand ask for tens of GB, and the command answers "Unable to convert curves to
// strands" when that memory cannot be had (the module's tests pin it under an allocation limit).
// That is work asked for, not a fault; larger counts are run as this one.
constexpr int kMostStrandVertices = 4096;

// A refused call says why with a text and leaves its target as it was.
void checkRefusal(int code, const char* why, const std::string& before, const UsdStageRefPtr& target) {
    if (code == 0) return;
    if (!why || !*why) __builtin_trap();
    if (fuzzusd::LayerText(target) != before) __builtin_trap();
}

// True when the command did what it was asked.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    const UsdStageRefPtr stage = fuzzusd::StageFromText(kGroomStage, MAVO_SCHEMA_RESOURCES);
    if (!stage) __builtin_trap();
    const UsdPrim fur = stage->GetPrimAtPath(SdfPath("/Fur"));
    fuzzbytes::Bytes in(data, size);
    const unsigned command = in.byte();
    UsdStageRefPtr other;
    const UsdStagePtr out = outputStage(in.byte(), stage, other);
    const UsdStageRefPtr target = other ? other : stage;
    const std::string before = fuzzusd::LayerText(target);
    TfErrorMark mark;
    int code = -1;
    try {
        switch (command % 4) {
            case 0: {
                MavoUsdCmd::ExportParams p;
                p.stage = out;
                p.asCubic = flag(in);
                p.exportRatio = float(fuzzbytes::edgeDouble(in));
                p.exportWidths = flag(in);
                p.exportColors = flag(in);
                p.exportDebris = flag(in);
                p.interval = interval(in);
                p.timeCodes = times(in);
                p.primvars = text(in);
                p.outPrimPath = path(in);
                std::vector<UsdPrim> written;
                code = MavoUsdCmd::Export(&written, fur, p);
                checkRefusal(code, MavoUsdCmd::ExportResultToString(code), before, target);
                if (code != 0 && !written.empty()) __builtin_trap();
                // An export without evaluation times (an empty interval) writes no curves, only
                // their kind: over a prim that held points, those are the prim's own, not the
                // export's.
                for (const UsdPrim& w : written) {
                    if (!w.IsValid() || w.GetStage() != UsdStagePtr(target)) __builtin_trap();
                    if (UsdGeomBasisCurves(w).GetCurveVertexCountsAttr().HasAuthoredValue()) fuzzusd::CheckCurves(w);
                }
                break;
            }
            case 1: {
                MavoUsdCmd::ComputeClumpsParams p;
                p.stage = out;
                p.regionName = text(in);
                p.detectClumps = flag(in);
                p.buildSurfaces = flag(in);
                p.buildClumpCurves = fuzzbytes::edgeInt(in);
                p.strandLengthThreshold = float(fuzzbytes::edgeDouble(in));
                p.interval = interval(in);
                p.timeCodes = times(in);
                p.numClumps = fuzzbytes::edgeInt(in);
                p.clumpsRatio = float(fuzzbytes::edgeDouble(in));
                p.radius = float(fuzzbytes::edgeDouble(in));
                if (p.buildClumpCurves > 2 && p.radius > 0.0f && p.radius < kLeastCentreRadius)
                    p.radius = kLeastCentreRadius;
                p.numNgbs = fuzzbytes::edgeInt(in);
                p.rootTipBias = float(fuzzbytes::edgeDouble(in));
                p.clusteringMode = fuzzbytes::edgeInt(in);
                p.numIterKMeans = fuzzbytes::edgeInt(in);
                p.strandModeKMeans = fuzzbytes::edgeInt(in);
                if (in.byte() & 1) p.outPrimPath = path(in);
                code = MavoUsdCmd::ComputeClumps(fur, p);
                checkRefusal(code, MavoUsdCmd::ComputeClumpsResultToString(code), before, target);
                if (code == 0)
                    for (const UsdPrim& prim : target->Traverse()) fuzzusd::CheckCurves(prim);
                break;
            }
            case 2: {
                MavoUsdCmd::AttachDeformerParams p;
                p.stage = out;
                p.detachExisting = flag(in);
                p.updateBindings = flag(in);
                if (in.byte() & 1) p.bindPoseTime = fuzzbytes::edgeDouble(in);
                const UsdPrim skinning = stage->GetPrimAtPath(SdfPath(in.byte() & 1 ? "/Guides" : "/Curves"));
                code = MavoUsdCmd::AttachDeformer(fur, skinning, p);
                checkRefusal(code, MavoUsdCmd::AttachDeformerResultToString(code), before, target);
                break;
            }
            default: {
                MavoUsdCmd::CreateParams p;
                p.stage = out;
                p.numCVsPerStrand = std::min(fuzzbytes::edgeInt(in), kMostStrandVertices);
                p.outPrimPath = path(in);
                UsdPrim made;
                code = MavoUsdCmd::Create(&made, stage->GetPrimAtPath(SdfPath("/Curves")),
                                                    stage->GetPrimAtPath(SdfPath("/Geo")), p);
                checkRefusal(code, MavoUsdCmd::CreateResultToString(code), before, target);
                if (code == 0 && (!made.IsValid() || made.GetStage() != UsdStagePtr(target))) __builtin_trap();
                break;
            }
        }
    } catch (...) {
        // Nothing may leave a command.
        __builtin_trap();
    }
    mark.Clear();
    return code == 0;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
