#pragma once
// Viewport 2.0 drawing of the fur node: what is to be drawn is decided in prepareForDraw, then drawn.
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MUserData.h>

class YMavoFur;
class YGLMavoFur;

// Kept by Maya from frame to frame and handed back to the next prepareForDraw.
class FurDrawUserData : public MUserData {
public:
    FurDrawUserData() : MUserData(false) {}
    ~FurDrawUserData() override = default;

    YMavoFur* fur = nullptr;
    YGLMavoFur* glFur = nullptr;
    bool strandsHidden = false;
    bool waitingForPlayStrands = false;
    bool drawSelection = false;
    MDAGDrawOverrideInfo drawOverrideInfo;
    MHWRender::DisplayStatus displayStatus = MHWRender::kDormant;
};

class ymFurNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymFurNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);
    // Whether the context's pass carries the selection semantic.
    static bool isSelectionPass(const MHWRender::MDrawContext& context);

private:
    explicit ymFurNodeDrawOverride(const MObject& obj);
};
