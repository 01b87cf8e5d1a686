// Gathering a fur node into its render archive, and its motion samples.
//
// Gathered here: the fur node's own settings and strand data, its resizing scales, surface hull
// vertices and bounds per sample, its surface mesh; the shader, nugget and shader-object connections in
// YmMavoArchive_shaders.cpp; clumps, debris, guide-curve deformer, skinning and intersector nodes with
// their samples in YmMavoArchive_nodes.cpp.
#include "YmMavoArchive.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>

#include "YBuffer.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd_IO.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoArchivePlugs.h"

namespace {

using YmMavoArchiveDetail::Plugs;

std::string sceneAbsolute(const std::string& path) {
    return path.empty() ? path : YmMavoFurNodeHelpers::getAbsoluteFilePath(path);
}

// Restores the fur node's computation context on every return.
class ContextScope {
public:
    explicit ContextScope(YmMavoFurNode& node) : m_node(node), m_saved(node.computationContext()) {
        node.computationContext() = 3;
    }
    ~ContextScope() { m_node.computationContext() = m_saved; }

private:
    YmMavoFurNode& m_node;
    std::int32_t m_saved;
};

// The opening that init and sample share: the fur node, computation context 3 for the rest of
// the call (held by `context`), and the node's own answer whether there is anything to compute.
// Null, with the state set, when the call goes no further.
YmMavoFurNode* openNode(YmMavoFurNode* node, const char* who, std::int32_t& state,
                        std::unique_ptr<ContextScope>& context) {
    if (node == nullptr) {
        yMavoMsg << yMavoError << "YmMavoArchive::" << who << "() -- No Fur node. Leaving." << std::endl;
        state = 1;
        return nullptr;
    }
    context = std::make_unique<ContextScope>(*node);
    if (!node->suggestUpdateComputation(nullptr)) {
        state = 2;
        return nullptr;
    }
    return node;
}

// An int-array query of the fur node into a strand index list; an empty array leaves the list as
// it was.
void copyStrandList(const MIntArray& from, std::vector<std::uint64_t>& to) {
    if (from.length() == 0) return;
    to.resize(from.length());
    for (unsigned int i = 0; i < from.length(); ++i) to[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(from[i]));
}

}  // namespace

namespace {

// What an archive holds at its peak for `vertices` strand vertices (the groom phase carries them),
// `strands` strand indices and `attributeBytes` bytes of serialized strand values: the archive's copies
// (a position and a colour a vertex, 15 bytes), the buffer each array is packed from, the map's base64
// text of it (4/3 of its bytes) and the flat text the map is written out as.
std::uint64_t archiveBytes(std::uint64_t vertices, std::uint64_t strands, std::uint64_t attributeBytes) {
    const std::uint64_t raw = 15 * vertices + 8 * strands + attributeBytes;
    return 2 * raw + 2 * (raw * 4 / 3 + 4);
}

}  // namespace

bool YmMavoArchive::memoryFits(std::string& why) const {
    YmMavoFurNode* node = furNode();
    YMavoFur* groom = node ? node->fur(false) : nullptr;
    if (groom == nullptr) return true;
    const bool groomPhase = Plugs(node->thisMObject()).i("phase", 0) == 0;
    unsigned long count = 0, attributeBytes = 0;
    groom->attributes().getSerializedAttrSize(count, attributeBytes);
    const std::uint64_t strands = groom->numStrands();
    const std::uint64_t vertices =
        groomPhase ? std::uint64_t(groom->numEnabledStrands()) * groom->numVerticesPerStrand() : 0;
    const std::uint64_t need = archiveBytes(vertices, strands, attributeBytes);
    const std::uint64_t can = YMavoFurGrowth::processMemoryBound();
    if (can == 0 || need <= can) return true;
    std::ostringstream text;
    text << "the archive of " << strands << " strands (" << vertices << " vertices carried) needs at least "
         << need << " bytes; the process can take " << can << " bytes.";
    why = text.str();
    return false;
}

YmMavoArchive::YmMavoArchive(const MDagPath& path) : dagPath(path) { dagPath.extendToShape(); }

YmMavoArchive::~YmMavoArchive() = default;

YmMavoFurNode* YmMavoArchive::furNode() const {
    return dagPath.isValid() ? YmMavoFurNode::furNode(dagPath.node()) : nullptr;
}

bool YmMavoArchive::rendersNothing(const MDagPath& path) {
    MDagPath shape(path);
    shape.extendToShape();
    YmMavoFurNode* node = shape.isValid() ? YmMavoFurNode::furNode(shape.node()) : nullptr;
    if (node == nullptr) return false;
    const ContextScope context(*node);
    return !node->suggestUpdateComputation(nullptr);
}

bool YmMavoArchive::init() {
    YmMavoFurNode* found = furNode();
    // The map's U dimension comes from the surface mesh as it is now: the groom carries it into the
    // archive below, and the render's UV lookups depend on it.
    if (found != nullptr) found->updateMapUDim();
    std::unique_ptr<ContextScope> context;
    YmMavoFurNode* node = openNode(found, "init", gatherState, context);
    if (node == nullptr) return false;
    const Plugs plugs(node->thisMObject());
    plugs.b("update", false);
    YMavoFur* groom = node->fur(false);
    // The render rebuilds the strands on a hull carried in world space (see sample()), so the groom it
    // skins and deforms lives in world space too: its matrix is the identity. The node's own surface
    // transformation here would carry the world-space controls into the mesh's frame, which the
    // render's strands are not in, and move every strand they drive by the frame's offset.
    fur().surfaceMatrix().setidentity();
    const int phase = plugs.i("phase", 0);
    if (phase == 2) {
        yMavoMsg << yMavoError << "YmMavoArchive::init() --" << " Fur node " << plugs.nodeName().asChar()
                 << " cannot archive in record phase." << std::endl;
        gatherState = 1;
        return false;
    }
    furPhase = phase == 0 ? 0 : phase == 1 ? 1 : -1;
    furFullStatsOn = plugs.b("fullStatsOn", furFullStatsOn);
    motionWrapToSurface = plugs.b("wrapStrandsToSurface", motionWrapToSurface);
    minTime = static_cast<float>(MAnimControl::minTime().value());
    maxTime = static_cast<float>(MAnimControl::maxTime().value());
    furName = plugs.nodeName().asChar();
    furDagPath = dagPath.fullPathName().asChar();
    furShowStrandsInPRMan = plugs.b("showStrandsInPRMan", true);
    furShowDebrisInPRMan = plugs.b("showDebrisInPRMan", true);
    // The renderer may run in another folder than the session: paths relative to the scene travel
    // made absolute against it.
    furGroomFilePath = sceneAbsolute(plugs.str("groomFilePath"));
    furAncestorGroomFilePath = sceneAbsolute(plugs.str("ancestorGroomFilePath"));
    furUpdateFilePath = sceneAbsolute(plugs.str("updateFilePath"));
    // The mask as the node applies it: the render enables every strand's mask again before it
    // applies this list, so a mask left out here would never reach a render.
    furMaskStrandIndicesValid = false;
    furMaskStrandIndices.clear();
    const MIntArray mask = node->maskStrands();
    if (mask.length() > 0) {
        furMaskStrandIndicesValid = true;
        furMaskStrandIndices.reserve(mask.length());
        for (unsigned int i = 0; i < mask.length(); ++i) furMaskStrandIndices.push_back(mask[i]);
    }
    if (groom != nullptr) furMapUDim = groom->mapUDim();
    furRenderDensity = plugs.f("renderDensityScale", 1.0f) * plugs.f("masterDensity", 0.0f);
    furRenderWidth = plugs.f("width", furRenderWidth);
    furRenderTipScale = plugs.f("tipScale", furRenderTipScale);
    furRenderTipScaleOffset = plugs.f("tipScaleOffset", furRenderTipScaleOffset);
    furGlobalRenderMinWidth = 0.0f;
    furMinGroomHairLength = plugs.f("minGroomHairLength", furMinGroomHairLength);
    furStrandVertexColoursAction = "strandVertexColoursIgnored";

    const bool transformStrands = plugs.b("transformStrands", false);
    const std::size_t n = groom ? groom->numStrands() : 0;
    const std::size_t v = groom ? groom->numVerticesPerStrand() : 0;
    auto enabledIndices = [&] {
        furEnabledStrandIndices.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (groom->strand(i)->isEnabled()) furEnabledStrandIndices.push_back(i);
    };
    if (furPhase == 1) {
        if (transformStrands) {
            furStrandVerticesAction = 1;
        } else if (furUpdateFilePath.empty()) {
            yMavoMsg << yMavoError << "YmMavoArchive::init() --" << " Fur node " << furName
                     << " - told to read from a Mavo Update file.. but this path is not specified." << std::endl;
            // The archive stops here, before the curve shape, render settings, shaders and attached
            // nodes: a failure, so that no caller hands it on as a whole archive.
            gatherState = 1;
            return false;
        } else {
            furStrandVerticesAction = 2;
        }
        enabledIndices();
    } else if (furPhase == 0) {
        const bool colours = plugs.b("isColoured", false) && plugs.b("outputColour", false);
        furStrandVerticesAction = 3;
        if (colours) furStrandVertexColoursAction = "strandVertexColoursFromTokens";
        for (std::size_t i = 0; i < n; ++i)
            if (groom->strand(i)->isEnabled())
                furEnabledStrandVertices.insert(furEnabledStrandVertices.end(), groom->strand(i)->vertices(),
                                                groom->strand(i)->vertices() + v);
        if (colours)
            for (std::size_t i = 0; i < n; ++i)
                if (groom->strand(i)->isEnabled())
                    for (std::size_t k = 0; k < v; ++k) {
                        const auto& c = groom->strand(i)->colours()[k];
                        furEnabledStrandVertexColours.push_back(YMavoColour3<unsigned char>{c.r, c.g, c.b});
                    }
        enabledIndices();
    } else {
        furEnabledStrandIndices.clear();
    }

    if (groom != nullptr) {
        // In the groom phase the density and width scales always travel, whatever their own flag.
        YMavoStrandAttributes& attrs = groom->attributes();
        YMavoStrandAttributes::AttributeInterface* scaled[2] = {attrs.findAttribute("DensityScale"),
                                                                 attrs.findAttribute("WidthScale")};
        unsigned int saved[2] = {0, 0};
        for (int a = 0; a < 2; ++a)
            if (scaled[a]) {
                saved[a] = scaled[a]->flags();
                if (furPhase == 0) scaled[a]->setFlags(saved[a] | 0x80u);
            }
        unsigned long count = 0, bytes = 0;
        attrs.getSerializedAttrSize(count, bytes);
        furSerializedStrandAttrNames.assign(count, std::string());
        furSerializedStrandAttrFlagsAndTypeId.assign(count, 0u);
        furSerializedStrandAttrData.assign((bytes + 3) / 4, 0u);
        attrs.serialize(furSerializedStrandAttrNames.data(), furSerializedStrandAttrFlagsAndTypeId.data(),
                        reinterpret_cast<unsigned char*>(furSerializedStrandAttrData.data()));
        for (int a = 0; a < 2; ++a)
            if (scaled[a]) scaled[a]->setFlags(saved[a]);
    }

    furGrowthIsEnabled = plugs.b("growthIsEnabled", furGrowthIsEnabled);
    furGrowthSeed = plugs.i("seed", furGrowthSeed);
    furGrowthJitter = static_cast<float>(plugs.d("growthJitter", furGrowthJitter));
    furGrowthNumNeighbors = plugs.i("growthNumNeighbors", furGrowthNumNeighbors);
    furGrowthPreserveLength = plugs.b("growthPreserveLength", furGrowthPreserveLength);
    furHackRenderWithRecycledUVs = plugs.b("hackRenderWithRecycledUVs", furHackRenderWithRecycledUVs);
    furRootCVOffsetScale = plugs.f("rootCVOffsetScale", furRootCVOffsetScale);
    furHackSkipFirstEdge = plugs.b("hackSkipFirstEdge", furHackSkipFirstEdge);
    furBoundingBoxExpansion = plugs.f("boundingBoxExpansion", furBoundingBoxExpansion);
    furRetraction = plugs.f("retraction", furRetraction);
    // Zaps and separations made since the groom file was saved (in the play phase, say) live only in
    // the node's lists; the render applies them to the groom it reads.
    copyStrandList(node->zappedStrands(), furZappedStrandIndices);
    copyStrandList(node->separatedStrands(), furSeparatedStrandIndices);
    copyStrandList(node->nonDeformableStrands(), furNonDeformableStrandIndices);
    furRiCurveInterpolation = plugs.s("curveInterpolation", 0) == 0 ? "RI_CUBIC" : "RI_LINEAR";
    furRibbons = plugs.b("ribbons", furRibbons);
    furShapeResizingScaleDefault = plugs.f("shapeResizingScale", furShapeResizingScaleDefault);
    furWidthResizingScaleDefault = plugs.f("widthResizingScale", furWidthResizingScaleDefault);
    {
        // The surface mesh: the node feeding "inputMesh", when there is exactly one.
        MPlugArray sources;
        const MPlug inputMesh = plugs.plug("inputMesh");
        if (!inputMesh.isNull() && inputMesh.connectedTo(sources, true, false) && sources.length() == 1) {
            MDagPath meshPath;
            if (MDagPath::getAPathTo(sources[0].node(), meshPath)) furMeshDagPath = meshPath.fullPathName().asChar();
        }
    }
    gatherShaderConnections(node->thisMObject());

    struct Token {
        bool* member;
        const char* name;
    };
    const Token tokens[] = {{&furOutputIDsToken, "outputIDsToken"},
                            {&furOutputDensityScalesToken, "outputDensityScalesToken"},
                            {&furOutputWidthsToken, "outputWidthsToken"},
                            {&furOutputColour, "outputColour"},
                            {&furOutputMapIDsAndSurfaceUVsToken, "outputMapIDsAndSurfaceUVsToken"},
                            {&furOutputHairLengthsToken, "outputHairLengthsToken"},
                            {&furOutputGroomHairLengthsToken, "outputGroomHairLengthsToken"},
                            {&furOutputBaseToken, "outputBaseToken"},
                            {&furOutputBaseNToken, "outputBaseNToken"},
                            {&furOutputCrefBaseToken, "outputCrefBaseToken"},
                            {&furOutputCrefToken, "outputCrefToken"},
                            {&furOutputCurTanUToken, "outputCurTanUToken"},
                            {&furOutputFuzzCosinesToken, "outputFuzzCosinesToken"},
                            {&furOutputWetnessValuesToken, "outputWetnessValuesToken"},
                            {&furOutputFaceAreaRatiosToken, "outputFaceAreaRatiosToken"},
                            {&furOutputGlobalStrandClumpIndicesToken, "outputGlobalStrandClumpIndicesToken"}};
    for (const Token& t : tokens) *t.member = plugs.b(t.name, *t.member);
    gatherClumps(*node);

    furCVStep = plugs.i("cvStep", furCVStep);
    furFuzzOn = plugs.b("fuzzOn", furFuzzOn);
    furFuzzProfile = plugs.f("fuzzProfile", furFuzzProfile);
    furLODOn = plugs.b("lodOn", furLODOn);
    furLODThresholdArea = plugs.f("lodThresholdArea", furLODThresholdArea);
    furLODAggressiveness = plugs.f("lodAggressiveness", furLODAggressiveness);
    furLODConservation = plugs.f("lodConservation", furLODConservation);
    furLODMaxTransition = plugs.f("lodMaxTransition", furLODMaxTransition);
    furLODMaxScaling = plugs.f("lodMaxScaling", furLODMaxScaling);
    furSuperFibreOn = plugs.b("superFibreOn", furSuperFibreOn);
    furSuperFibreWidthScale = plugs.f("superFibreWidthScale", furSuperFibreWidthScale);
    furPeripheralReductionMode = plugs.i("peripheralReductionMode", furPeripheralReductionMode);
    furPeripheralReductionCVStep = plugs.i("peripheralReductionCVStep", furPeripheralReductionCVStep);
    furPeripheralReductionMargin = plugs.f("peripheralReductionMargin", furPeripheralReductionMargin);
    furBackFaceReductionMode = plugs.i("backFaceReductionMode", furBackFaceReductionMode);
    furBackFaceReductionCVStep = plugs.i("backFaceReductionCVStep", furBackFaceReductionCVStep);
    furBackFaceReductionAngle = plugs.f("backFaceReductionAngle", furBackFaceReductionAngle);
    gatherDebris(*node);
    if (!gatherDeformers(*node)) return false;
    gatherSkinning(*node);
    gatherIntersectors(*node);
    return true;
}

bool YmMavoArchive::sample(std::size_t index, std::size_t count, float shutterOpen, float shutterClose,
                           Ybbox3<float>& box) {
    if (gatherState == 1) {
        yMavoMsg << yMavoError << "YmMavoArchive::sample() -- A serious error occurred earlier. Leaving." << std::endl;
        return false;
    }
    if (gatherState == 2) return true;
    if (motionMode != 1) {
        yMavoMsg << yMavoError
                 << "YmMavoArchive::sample() -- This method cannot be used, because the motion mode is not set to 'sample'."
                 << std::endl;
        gatherState = 1;
        return false;
    }
    std::unique_ptr<ContextScope> context;
    YmMavoFurNode* node = openNode(furNode(), "sample", gatherState, context);
    if (node == nullptr) return false;
    const Plugs plugs(node->thisMObject());
    plugs.b("update", false);
    YMavoFur* groom = node->fur(false);
    const int phase = plugs.i("phase", 0);
    if (phase == 2) return false;
    if (phase == 0 && index != 0) return true;
    // More samples than the archive carries, or an index outside the count, is refused.
    if (count == 0 || index >= count || count > static_cast<std::size_t>(kMaxMotionSamples)) {
        yMavoMsg << yMavoError << "YmMavoArchive::sample() -- Sample " << index << " of " << count
                 << " cannot be recorded." << std::endl;
        return false;
    }
    const float t = static_cast<float>(MAnimControl::currentTime().value());
    std::size_t at = index;
    if (phase == 0) {
        numMotionSamples = 1;
        timeList = {t};
        shutterTimeList = {shutterOpen};
        at = 0;
        count = 1;
    } else if (phase == 1) {
        numMotionSamples = static_cast<int>(count);
        timeList.resize(count, 0.0f);
        shutterTimeList.resize(count, 0.0f);
        timeList[index] = t;
        const float u = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
        shutterTimeList[index] = count <= 1 ? shutterOpen : (1.0f - u) * shutterOpen + u * shutterClose;
    } else {
        numMotionSamples = 0;
        count = 0;
    }
    // The node's own box is in world space, as the strands the render rebuilds are.
    if (groom != nullptr && !node->cachedBoundingBox().isempty()) {
        const Ybbox3<float>& b = node->cachedBoundingBox();
        const double e = furBoundingBoxExpansion;
        // A box carried out of the surface's frame and the strands the render rebuilds in world space
        // round apart in their last bits: a few float steps outward keep every point inside.
        const int steps = groom->surfaceMatrix().isidentity() ? 0 : 4;
        for (int a = 0; a < 3; ++a) {
            float lo = static_cast<float>(static_cast<double>(b.min[a]) - e);
            float hi = static_cast<float>(static_cast<double>(b.max[a]) + e);
            for (int k = 0; k < steps; ++k) {
                lo = std::nextafter(lo, -FLT_MAX);
                hi = std::nextafter(hi, FLT_MAX);
            }
            box.min[a] = std::min(box.min[a], lo);
            box.max[a] = std::max(box.max[a], hi);
        }
    }
    if (count == 0) return true;
    const float shape = plugs.f("shapeResizingScale", 1.0f), width = plugs.f("widthResizingScale", 1.0f);
    furShapeResizingScaleList.resize(count, 1.0f);
    furWidthResizingScaleList.resize(count, 1.0f);
    furShapeResizingScaleList[at] = shape;
    furWidthResizingScaleList[at] = width;
    furVH0List.resize(count);
    if (groom != nullptr) {
        YBuffer hull(static_cast<unsigned long>(YMavoSubdIO::VH0ToYSubdBufferSize(groom->subd())));
        // Playing, the node's surface lives in the mesh's frame; the render rebuilds the strands on the
        // hull, so the hull travels in world space.
        if (hull.size() > 0) YMavoSubdIO::VH0ToYSubdBuffer(hull.data(), groom->subd(), groom->surfaceMatrix());
        furVH0List[at] = hull.mimeEncode();
    }
    if (!sampleDeformers(*node, at, count)) return false;
    sampleSkinning(*node, at, count);
    if (phase == 1 && index == 0) sampleIntersectors(*node);
    return true;
}
