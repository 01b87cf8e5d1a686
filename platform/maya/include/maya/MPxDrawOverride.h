#pragma once
// Base class of plug-in draw code for DAG objects in Viewport 2.0: prepare once per update, draw per frame.
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MPxDrawOverride {
public:
    typedef void (*GeometryDrawOverrideCb)(const MDrawContext&, const MUserData*);

    // An always-dirty override prepares every frame; otherwise only after the object was marked dirty.
    MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty = true);
    virtual ~MPxDrawOverride();
    MPxDrawOverride(const MPxDrawOverride&) = delete;
    MPxDrawOverride& operator=(const MPxDrawOverride&) = delete;

    virtual ::MHWRender::DrawAPI supportedDrawAPIs() const;
    virtual bool hasUIDrawables() const;
    virtual MMatrix transform(const MDagPath& objPath, const MDagPath& cameraPath) const;
    virtual MBoundingBox boundingBox(const MDagPath& objPath, const MDagPath& cameraPath) const;
    virtual bool isBounded(const MDagPath& objPath, const MDagPath& cameraPath) const;
    virtual bool disableInternalBoundingBoxDraw() const;
    virtual bool excludedFromPostEffects() const;
    virtual bool isTransparent() const;
    virtual MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                                      const MFrameContext& frameContext, MUserData* oldData) = 0;
    virtual void addUIDrawables(const MDagPath& objPath, MUIDrawManager& drawManager,
                                const MFrameContext& frameContext, const MUserData* data);
    virtual bool traceCallSequence() const;
    virtual void handleTraceMessage(const MString& message) const;
    static const char* className();

protected:
    // The viewport draws an object through this call; by default it runs the draw callback.
    virtual void invokeTheCallback(MDrawContext& drawContext, MUserData* userData);
    static bool pointSnappingActive();

private:
    friend struct MayaInternal::RenderAccess;
    MObject fObject;
    GeometryDrawOverrideCb fCallback;
    bool fAlwaysDirty;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
