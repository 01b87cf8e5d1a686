// The viewport settings the staged update hands to the groom's drawer at its end: what to draw and how
// the hair shader is parameterised. The shader's look-up tables are costly to rebuild, so a parameter
// marks them dirty only when its value really changed.
#include "YmMavoFurNode.h"

#include "YGLMavoFur.h"

#include <maya/MDataHandle.h>

#include <algorithm>
#include <utility>

namespace {

// Changed unless equal; a NaN on either side counts as a change.
bool differs(float a, float b) { return !(a == b); }

// The product is formed in double and narrowed once at the end; 90 degrees give about 1.5708.
float radians(float degrees) { return static_cast<float>(degrees * 3.141592653589793 / 180.0); }

}  // namespace

YGLMavoFur* YmMavoFurNode::furGpi() { return &glFur(); }

// Each read goes through `inputValue`, so a connected attribute is evaluated before its value is
// copied to the drawer. Dirty bits are only added here with `|=`, never cleared, so marks left by
// an earlier call survive this one.
void YmMavoFurNode::handOverViewportSettings(MDataBlock& block) {
    auto boolOf = [&](const MObject& attribute) { return block.inputValue(attribute).asBool(); };
    auto floatOf = [&](const MObject& attribute) { return block.inputValue(attribute).asFloat(); };
    YGLMavoFur& drawer = glFur();
    // One reading of the width serves as the strand radius and as an argument of both absorption
    // computations, which keeps them consistent.
    const float halfWidth = static_cast<float>(0.5 * block.inputValue(ia_width).asDouble());

    const bool visible = boolOf(MPxLocatorNode::visibility);
    drawer.surfaceIsVisible(visible);
    drawer.strandsAreVisible(visible);
    YGLMavoSubdGLSLData& surface = drawer.glslSurfaceData();
    surface.surfaceShadingEnabled = boolOf(ia_surfaceShadingEnabled);
    const float shadowWeight = floatOf(ia_shadowWeight);
    // Clamps to 0..1: -0.2 gives 0 and 1.5 gives 1. A NaN fails both comparisons and ends as 1,
    // because `std::min` returns its first argument then.
    surface.shadowWeight = shadowWeight < 0.0f ? 0.0f : std::min(1.0f, shadowWeight);
    using Switch = void (YGLMavoFur::*)(bool);
    // Each row pairs an attribute with the drawer's setter for it. The type `Switch` picks the
    // setter that takes a `bool`, so a further on/off setting needs only another row.
    const std::pair<const MObject*, Switch> switches[] = {
        {&ia_shouldDrawStrandTangents, &YGLMavoFur::shouldDrawStrandTangents},
        {&ia_shouldDrawStrandVertices, &YGLMavoFur::shouldDrawStrandVertices},
        {&ia_shouldDrawSubDividedF1Faces, &YGLMavoFur::shouldDrawSubDividedF1Faces},
        {&ia_shouldDrawStrandConvexHull, &YGLMavoFur::shouldDrawStrandConvexHull},
        {&ia_shouldDrawStrandsMultiSampled, &YGLMavoFur::shouldDrawStrandsMultiSampled},
        {&ia_shouldDrawStrandWidth, &YGLMavoFur::shouldDrawStrandWidth},
        {&ia_shouldDrawStrandTipScale, &YGLMavoFur::shouldDrawStrandTipScale},
        {&ia_shouldDrawStrandFrames, &YGLMavoFur::shouldDrawStrandFrames},
        {&ia_shouldDrawRootExtensions, &YGLMavoFur::shouldDrawRootExtensions},
        {&ia_disableNonIdleActionStrandsMultiSample, &YGLMavoFur::disableNonIdleActionStrandsMultiSample},
        {&ia_disableNonIdleActionStrandWidth, &YGLMavoFur::disableNonIdleActionStrandWidth},
        {&ia_disableNonIdleActionStrandTipScale, &YGLMavoFur::disableNonIdleActionStrandTipScale},
    };
    for (const auto& [attribute, setter] : switches) (drawer.*setter)(boolOf(*attribute));
    drawer.strandTangentScale(floatOf(ia_strandTangentScale));
    // The attribute has a lower limit of 0, so the value always fits.
    drawer.numHiddenEdgesPerStrand(static_cast<unsigned long>(std::max(0, block.inputValue(ia_hideEdgesPerStrand).asInt())));

    YGLMavoFurGLSLData& hair = drawer.glslStrandData();
    hair.shadingEnabled = boolOf(ia_furShadingEnabled);
    hair.fragmentOutput = block.inputValue(ia_fragmentOutput).asShort();
    // The lookup tables are computed on the GPU when there is one.
    if (hair.shadingEnabled) hair.clDeviceType = 4;

    // Copied into a `std::string` at once, since the characters `asUTF8` returns belong to a
    // temporary `MString` that is gone after this statement.
    const std::string lutPath = block.inputValue(ia_cspLutPath).asString().asUTF8();
    if (lutPath != hair.cspLutPath) {
        hair.cspLutPath = lutPath;
        hair.dirtyFlags |= 0x100;
    }
    const float medullaRatio = floatOf(ia_medullaRatio);
    if (differs(medullaRatio, hair.medullaRatio)) {
        hair.medullaRatio = medullaRatio;
        hair.dirtyFlags |= 0xF0;
    }
    // The transmitted lobes shift by fixed multiples of the reflected one.
    const float alphaR = radians(floatOf(ia_alphaR));
    // Comparing the first element is enough, as the other two are derived from it. With
    // `ia_alphaR` at -2 degrees the three hold about -0.0349, 0.0175 and 0.0524 radians.
    if (differs(alphaR, hair.alpha[0])) {
        hair.alpha[0] = alphaR;
        hair.alpha[1] = -0.5f * alphaR;
        hair.alpha[2] = -1.5f * alphaR;
        hair.dirtyFlags |= YGLMavoFurGLSLData::allMDirtyFlags | 0x80;
    }
    const std::uint64_t lobeFlags[3] = {YGLMavoFurGLSLData::allRDirtyFlags, YGLMavoFurGLSLData::allTTDirtyFlags,
                                        YGLMavoFurGLSLData::allTRTDirtyFlags};
    // `lobeFlags`, `betas` and `hair.beta` share one index in the order R, TT, TRT; reordering one
    // of them alone would mark the wrong lobe's tables.
    const MObject* betas[3] = {&ia_betaR, &ia_betaTT, &ia_betaTRT};
    for (int lobe = 0; lobe < 3; ++lobe) {
        const float beta = radians(floatOf(*betas[lobe]));
        if (differs(beta, hair.beta[lobe])) {
            hair.beta[lobe] = beta;
            // A changed width marks its own lobe's flags plus the bits common to the three lobes,
            // so changing `ia_betaTT` alone does not add the R or TRT masks.
            hair.dirtyFlags |= lobeFlags[lobe] | 0xC0;
        }
    }
    // From here to `useSphericalGaussian` the switches are plain copies that mark no table dirty.
    hair.useR = boolOf(ia_useR);
    hair.useTT = boolOf(ia_useTT);
    hair.useTRT = boolOf(ia_useTRT);
    hair.useFBackDirect = boolOf(ia_useFBackDirect);
    hair.useGR = boolOf(ia_useGR);
    hair.useGTT = boolOf(ia_useGTT);
    hair.useGTRT = boolOf(ia_useGTRT);
    hair.useFBackIndirect = boolOf(ia_useFBackIndirect);
    hair.useOsmBilinear = boolOf(ia_useOsmBilinear);
    hair.disableNonIdleActionOsmBilinear = boolOf(ia_disableNonIdleActionOsmBilinear);
    hair.useSphericalGaussian = boolOf(ia_useSphericalGaussian);
    const float zinkeDb = floatOf(ia_zinkeDb);
    if (differs(zinkeDb, hair.db)) {
        hair.db = zinkeDb;
        hair.dirtyFlags |= 0x80;
    }
    // Unlike `db` above, this value is stored without a comparison and marks nothing.
    hair.df = floatOf(ia_zinkeDf);
    // The radius marks the same bits as the medulla ratio does.
    if (differs(halfWidth, hair.strandRadius)) {
        hair.strandRadius = halfWidth;
        hair.dirtyFlags |= 0xF0;
    }
    Yvec3<float> sigmaA;
    // Source 0 derives the absorption from the two melanin values, any other source from the given
    // colour. Both take the half width, so a new width changes the absorption even when the
    // colours stay the same.
    if (block.inputValue(ia_colourSource).asShort() == 0) {
        sigmaA = YGLMavoFurGLSLData::computeSigmaAbsorption(floatOf(ia_melaninDensity),
                                                            floatOf(ia_eumelaninPheomelaninMix), halfWidth);
    } else {
        const float3& rgb = block.inputValue(ia_absorptionCoefficient).asFloat3();
        sigmaA = YGLMavoFurGLSLData::computeSigmaAbsorption(Yvec3<float>(rgb[0], rgb[1], rgb[2]), halfWidth);
    }
    hair.sigmaA[0] = sigmaA.x;
    hair.sigmaA[1] = sigmaA.y;
    hair.sigmaA[2] = sigmaA.z;
}
