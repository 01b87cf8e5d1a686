#pragma once
// The render archive of a fur node gathered from the Maya scene.

#include <maya/MDagPath.h>

#include <orvo/Ybbox3.h>

#include <cstddef>
#include <cstdint>

#include "YxMavoArchive.h"

class YmMavoFurNode;

/// The Maya-side render archive of one fur node: init gathers what does not change over the
/// shutter, sample what does. Main thread only. State: 0 usable, 1 failed, 2 nothing to compute.
class YmMavoArchive : public YxMavoArchive {
public:
    explicit YmMavoArchive(const MDagPath& path);
    ~YmMavoArchive() override;

    int state() const { return gatherState; }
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
};
