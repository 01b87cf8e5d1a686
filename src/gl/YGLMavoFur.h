#pragma once
// The OpenGL drawer of one groom: its strand buffers, the draw switches the fur node writes on every
// evaluation, the programs of the last draws, and the strand pass, the screen-rectangle search and the
// debug drawings. Every GL call needs the viewport's context current; constructing makes none.
#include <cstdint>
#include <memory>
#include <vector>

#include "YGLMavoDrawTypes.h"
#include "YGLMavoFurGLSLData.h"
#include "YGLMavoSnapshot.h"
#include "YMavoSelectMode.h"

class YGLMavoLightRig;
class YGLMavoMultiSampleRenderTarget;
class YGLMavoShadowEngine;
class YGLMavoStrandsVBO;
class YMavoFur;
class YMavoStrand;
namespace Yglo {
class ShaderProgram;
class TextureObject;
template <class T>
class Binder;
}

class YGLMavoFur {
public:
    /// Keeps `fur` (not owned; it outlives the drawer) and creates the strand buffers.
    explicit YGLMavoFur(const YMavoFur& fur);
    /// Frees the strand buffers' GL objects: the context they were made in must be current.
    virtual ~YGLMavoFur();
    YGLMavoFur(const YGLMavoFur&) = delete;
    YGLMavoFur& operator=(const YGLMavoFur&) = delete;

    const YMavoFur& fur() const { return *m_fur; }
    YGLMavoStrandsVBO& strandsVBO() { return *m_strandsVBO; }
    const YGLMavoStrandsVBO& strandsVBO() const { return *m_strandsVBO; }

    bool surfaceIsVisible() const { return m_surfaceVisible; }
    void surfaceIsVisible(bool visible);
    /// Hidden strands draw nothing.
    bool strandsAreVisible() const { return m_strandsVisible; }
    void strandsAreVisible(bool visible);
    /// Shadow maps of this groom are rebuilt on the next lit draw; nothing happens before the first one.
    void shadowsAreDirty(bool surfaceChanged);
    /// The groom's shadow engine, made on the first call.
    YGLMavoShadowEngine* shadowEngine();

    /// Hair-shading parameters and tables; the fur node writes the parameters on every evaluation.
    YGLMavoFurGLSLData& glslStrandData() { return m_strandData; }
    const YGLMavoFurGLSLData& glslStrandData() const { return m_strandData; }
    YGLMavoSubdGLSLData& glslSurfaceData() { return m_surfaceData; }
    const YGLMavoSubdGLSLData& glslSurfaceData() const { return m_surfaceData; }

#define YGLMAVOFUR_SWITCH(name, member) \
    bool name() const { return member; } \
    void name(bool on) { member = on; }
    YGLMAVOFUR_SWITCH(shouldDrawStrandWidth, m_drawWidth)
    YGLMAVOFUR_SWITCH(shouldDrawStrandTipScale, m_drawTipScale)
    YGLMAVOFUR_SWITCH(shouldDrawStrandsMultiSampled, m_drawMultiSampled)
    YGLMAVOFUR_SWITCH(shouldDrawStrandsHighlighted, m_drawHighlighted)
    YGLMAVOFUR_SWITCH(shouldDrawStrandTangents, m_drawTangents)
    YGLMAVOFUR_SWITCH(shouldDrawStrandVertices, m_drawVertices)
    YGLMAVOFUR_SWITCH(shouldDrawStrandBoundingBox, m_drawBoundingBox)
    YGLMAVOFUR_SWITCH(shouldDrawStrandConvexHull, m_drawConvexHull)
    YGLMAVOFUR_SWITCH(shouldDrawStrandFrames, m_drawFrames)
    YGLMAVOFUR_SWITCH(shouldDrawRootExtensions, m_drawRootExtensions)
    YGLMAVOFUR_SWITCH(shouldDrawSubDividedF1Faces, m_drawF1Faces)
    YGLMAVOFUR_SWITCH(disableNonIdleActionStrandsMultiSample, m_noInteractiveMultiSample)
    YGLMAVOFUR_SWITCH(disableNonIdleActionStrandWidth, m_noInteractiveWidth)
    YGLMAVOFUR_SWITCH(disableNonIdleActionStrandTipScale, m_noInteractiveTipScale)
#undef YGLMAVOFUR_SWITCH

    float strandTangentScale() const { return m_strandTangentScale; }
    void strandTangentScale(float scale) { m_strandTangentScale = scale; }
    const YMavoColour4<float>& strandHighlightColour() const { return m_strandHighlightColour; }
    void strandHighlightColour(const YMavoColour4<float>& colour) { m_strandHighlightColour = colour; }

    std::uint64_t numHiddenEdgesPerStrand() const { return m_numHiddenEdgesPerStrand; }
    /// At most V - 2 edges (V vertices per strand) are hidden, so every strand keeps one edge.
    void numHiddenEdgesPerStrand(unsigned long n);
    /// V - 1 - hidden edges; 0 for a groom of fewer than two vertices per strand.
    std::uint64_t numVisibleEdgesPerStrand() const;

    /// The groom's surface is not drawn by this drawer; callers call it all the same.
    void drawSurface(YGLMavoDrawMode, const YGLMavoLightRig*) {}
    /// Draws the strands into the current framebuffer with the GL matrices the caller set. The caller has
    /// synchronised the strand buffers and saves and restores the GL server attributes around the call.
    /// `locations` (null: none fed) serves the plain mode only.
    void drawStrands(YGLMavoDrawMode mode, YGLMavoInteractionState state, const YGLMavoLightRig* rig,
                     const YMavoAttributeLocData* locations);
    void drawStrandTangents() const;
    void drawStrandFrames() const;
    void drawStrandBoundingBoxes() const;
    void drawSubDividedF1Faces() const;

    /// The strands of `mode` whose segments, projected with the owner's matrices, cross the rectangle
    /// centred at (x, y) in viewport pixels, in strand order, in as many dispatches as the context's limits
    /// need; the strand buffers are first synchronised with the groom, so the strands are where it has them.
    /// False, nothing found, without an owner or a projection, or when the context refused the search
    /// (said as an error naming the strands): never an empty success.
    bool searchForSelectedStrandsIn2DScreenRectangle(float x, float y, float width, float height,
                                                     std::vector<YMavoStrand*>& strands, YMavoSelectMode mode);

    /// The multisample target of the last multisampled draw; empty after a draw without.
    const std::shared_ptr<YGLMavoMultiSampleRenderTarget>& multiSampleTarget() const { return m_multiSampleTarget; }
    /// The programs of the last idle and interactive draws.
    const std::shared_ptr<const Yglo::ShaderProgram>& idleProgram() const { return m_idleProgram; }
    const std::shared_ptr<const Yglo::ShaderProgram>& interactiveProgram() const { return m_interactiveProgram; }

private:
    // The shading uniforms, the five tables on units from `firstUnit` on, and the lights of the rig.
    void bindShading(const Yglo::ShaderProgram& program, const YGLMavoFurGLSLData& data, const YGLMavoLightRig* rig,
                     bool defaultLight, const std::vector<bool>& litSlots, const std::vector<bool>& shadowedSlots,
                     bool width, int firstUnit, Yglo::Binder<Yglo::TextureObject>* binders);

    const YMavoFur* m_fur;
    std::unique_ptr<YGLMavoStrandsVBO> m_strandsVBO;
    bool m_surfaceVisible = true;
    bool m_strandsVisible = true;
    YGLMavoSnapshot m_snapshot;
    YGLMavoSubdGLSLData m_surfaceData;
    std::unique_ptr<YGLMavoShadowEngine> m_shadowEngine;
    bool m_drawWidth = false;
    bool m_drawTipScale = false;
    bool m_drawMultiSampled = false;
    bool m_drawHighlighted = false;
    bool m_drawTangents = false;
    bool m_drawVertices = false;
    bool m_drawBoundingBox = false;
    bool m_drawConvexHull = false;
    bool m_drawFrames = false;
    bool m_drawRootExtensions = false;
    bool m_drawF1Faces = false;
    bool m_noInteractiveMultiSample = false;
    bool m_noInteractiveWidth = false;
    bool m_noInteractiveTipScale = false;
    float m_strandTangentScale = 1.0f;
    YGLMavoFurGLSLData m_strandData;
    YMavoColour4<float> m_strandHighlightColour{0.0f, 1.0f, 0.0f, 1.0f};
    std::uint64_t m_numHiddenEdgesPerStrand = 0;
    std::shared_ptr<YGLMavoMultiSampleRenderTarget> m_multiSampleTarget;
    std::shared_ptr<const Yglo::ShaderProgram> m_idleProgram;
    std::shared_ptr<const Yglo::ShaderProgram> m_interactiveProgram;
    std::vector<std::uint32_t> m_selectionWords;
};
