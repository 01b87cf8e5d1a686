#pragma once

// The scene's working settings of the grooming system: the message stream's threshold and tee target,
// the message options handed to the renderer, and the viewport's multisample mode. The node and the
// message stream follow each other: setting an attribute changes the stream, and a change of the
// stream made elsewhere is written back into the attribute. The node has no compute.

#include "YMavoMsg.h"

#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <utility>
#include <vector>

class YmMavoSettingsNode : public MPxNode {
public:
    YmMavoSettingsNode();
    ~YmMavoSettingsNode() override;
    void postConstructor() override;

    static void* creator();
    static MStatus initialize();

    /// Subscribes the render pipeline's RIB hooks once, when the pipeline's events exist.
    static void setup();
    static void cleanup();

    /// After a scene is opened: the stored level and tee target reach the stream.
    static void loadedCallback(void* node);

    /// Adds the multisample modes a render target supports, as (coverage, samples) pairs with entry 0
    /// standing for none, as fields of `multiSampleMode`, makes the last one the default and queues
    /// setting it on the scene's settings node.
    static void sampleModeInitCallback(const std::vector<std::pair<int, int>>& modes);

    void msgLevel(YMavoMsgLevel level);
    void msgTeeTarget(YMavoMsgTeeTarget target);

    static const MString typeName;
    static const MTypeId id;
    static const MString instanceName;

    static MObject ia_msgLevel;
    static MObject ia_msgTeeTarget;
    static MObject ia_msgTeeRender;
    static MObject ia_msgTeeRenderFile;
    static MObject ia_memTrackEcho_DEPRECATED;
    static MObject ia_memTrackRenderReport_DEPRECATED;
    static MObject ia_multiSampleMode;

private:
    MCallbackId attributeChangedCallbackId = 0;
    MCallbackId loadedCallbackId = 0;
};
