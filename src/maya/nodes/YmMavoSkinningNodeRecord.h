#pragma once
// What a fur skinning node publishes through its `skinningNode` address output: its controller and the
// settings the fur node configures that controller with. The fur node only ever borrows a record; it
// follows an address read from a plug only after the record is found among the live ones, since a plug
// value may be stale or come from anywhere.
#include "MavoRamp.h"

#include <maya/MApiNamespace.h>
#include <maya/MString.h>

#include <vector>

namespace YMavoSkinning {
class ControllerInterface;
}

// The skinning node's settings, each read from its attribute of the same name.
struct YmMavoSkinningNodeSettings {
    MString clumpRegionName;  ///< empty for the default clump region
    int skinningMode = 0;
    int degree = 3;
    float envelope = 1.0f;
    float clingPower = 0.0f;
    float wetnessBias = 0.0f;
    float guidesRerootRatio = 0.0f;
    std::vector<MavoRamp::CV<float>> deformationProfile;
    MPxNode* node = nullptr;  ///< the skinning node itself
};

class YmMavoSkinningNodeRecord {
public:
    YmMavoSkinningNodeRecord();
    ~YmMavoSkinningNodeRecord();
    YmMavoSkinningNodeRecord(const YmMavoSkinningNodeRecord&) = delete;
    YmMavoSkinningNodeRecord& operator=(const YmMavoSkinningNodeRecord&) = delete;

    /// The live record at an address read from a plug, or null when no record lives there.
    static YmMavoSkinningNodeRecord* liveRecord(const void* address);

    YMavoSkinning::ControllerInterface* controller = nullptr;  ///< owned by the skinning node
    const YmMavoSkinningNodeSettings* settings = nullptr;      ///< owned by the skinning node
};
