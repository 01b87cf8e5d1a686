#pragma once
// The render archive of a fur node gathered from the Maya scene.

#include <maya/MDagPath.h>

#include <orvo/Ybbox3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "YxMavoArchive.h"

class YmMavoFurNode;

/// The Maya-side render archive of one fur node: init gathers what does not change over the
/// shutter, sample what does. Main thread only. State: 0 usable, 1 failed, 2 nothing to compute.
class YmMavoArchive : public YxMavoArchive {
public:
    explicit YmMavoArchive(const MDagPath& path);
    ~YmMavoArchive() override;

    int state() const { return gatherState; }
    /// True when the fur node of `path` is there and has nothing to render (templated, rendering
    /// off, or neither strands nor debris shown in renders): init would leave its archive at state 2.
    static bool rendersNothing(const MDagPath& path);
    /// Whether what the archive and its text will hold (init's copies of the strand data, and what
    /// serialize and the map's flat text make of them) fits in what the process can take now; when not,
    /// `why` names the strands and the bytes. Weighed before init, for the node as it is.
    bool memoryFits(std::string& why) const;
    /// Gathers the fur node's settings and strand data; true when it ran to its end.
    bool init();
    /// Records motion sample `index` of `count` at Maya's current time, and grows `box` by the
    /// groom's bounding box enlarged by furBoundingBoxExpansion. Only in motion mode 1.
    bool sample(std::size_t index, std::size_t count, float shutterOpen, float shutterClose, Ybbox3<float>& box);

    MDagPath dagPath;
    std::int32_t gatherState = 0;

private:
    YmMavoFurNode* furNode() const;
    // The "ribShader" Srf/Dsp/Vol, "ribNuggets" and transform "ribShaderObj" connections.
    void gatherShaderConnections(const MObject& shape);

    // ---- Clumps and the nodes attached to the fur node (YmMavoArchive_nodes.cpp) ----
    // The names of the nodes connected to a node's "ribNuggets" elements, as the fur node's are gathered.
    static void appendNuggetNames(const MObject& node, std::string& out);
    void gatherClumps(YmMavoFurNode& node);
    void gatherDebris(YmMavoFurNode& node);
    // False when a deformer's data or state leaves nothing to gather (the state is then 1).
    bool gatherDeformers(YmMavoFurNode& node);
    void gatherSkinning(YmMavoFurNode& node);
    void gatherIntersectors(YmMavoFurNode& node);
    // Per-sample deformer curves and settings, skinning controls and intersector meshes; false when a
    // deformer refuses the sample (the state is then 1).
    bool sampleDeformers(YmMavoFurNode& node, std::size_t at, std::size_t count);
    void sampleSkinning(YmMavoFurNode& node, std::size_t at, std::size_t count);
    void sampleIntersectors(YmMavoFurNode& node);
};
