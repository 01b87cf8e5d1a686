#pragma once
// Base class of container manipulators: base manipulators as children, and the converter between their
// values (manip values) and the plugs of the node they edit (plug values).
#include <maya/M3dView.h>
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MManipData.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

namespace MayaInternal {
class ManipConverter;
struct ManipAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxManipContainer;
typedef MManipData (MPxManipContainer::*plugToManipConversionCallback)(unsigned int);
typedef MManipData (MPxManipContainer::*manipToPlugConversionCallback)(unsigned int);

class MPxManipContainer : public MPxNode {
public:
    MPxManipContainer();
    ~MPxManipContainer() override;
    MPxNode::Type type() const override;

    static MStatus initialize();
    // Makes a container of a registered manipulator type (its createChildren has run); the host owns it.
    static MPxManipContainer* newManipulator(const MString& manipName, MObject& manipObject,
                                             MStatus* ReturnStatus = NULL);

    virtual MStatus createChildren();
    // Overrides make their connections and conversions first, then call this form.
    virtual MStatus connectToDependNode(const MObject& node);
    virtual MStatus doPress();
    virtual MStatus doDrag();
    virtual MStatus doRelease();
    virtual MManipData plugToManipConversion(unsigned int manipIndex);
    // Drawing of the container itself: every frame of a tool holding it calls preDrawUI and then drawUI after
    // its base manipulators; draw is the legacy viewport's.
    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status);
    virtual void preDrawUI(const M3dView& view);
    virtual void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const;
    virtual MManipData manipToPlugConversion(unsigned int manipIndex);

    MDagPath addDistanceManip(const MString& manipName, const MString& distanceName);
    MDagPath addToggleManip(const MString& manipName, const MString& toggleName);
    MDagPath addCircleSweepManip(const MString& manipName, const MString& angleName);
    MDagPath addPointOnSurfaceManip(const MString& manipName, const MString& paramName);

    MStatus finishAddingManips();
    // Conversions through the virtual conversion methods above.
    void addPlugToManipConversion(unsigned int manipIndex);
    unsigned int addManipToPlugConversion(MPlug& plug);
    // Conversions through the container's own methods; the index a manip-to-plug conversion answers is
    // the plug index its callback is called with.
    void addPlugToManipConversionCallback(unsigned int manipIndex, plugToManipConversionCallback callback);
    unsigned int addManipToPlugConversionCallback(MPlug& plug, manipToPlugConversionCallback callback);

    MStatus getConverterManipValue(unsigned int manipIndex, unsigned int& value);
    MStatus getConverterManipValue(unsigned int manipIndex, double& value);
    MStatus getConverterManipValue(unsigned int manipIndex, double& x, double& y);
    MStatus getConverterManipValue(unsigned int manipIndex, MPoint& point);
    MStatus getConverterManipValue(unsigned int manipIndex, MVector& vector);
    MStatus getConverterPlugValue(unsigned int plugIndex, double& value);
    MStatus getConverterPlugValue(unsigned int plugIndex, MPoint& point);
    MStatus getConverterPlugValue(unsigned int plugIndex, MVector& vector);

private:
    friend struct MayaInternal::ManipAccess;
    MayaInternal::ManipConverter* fConverter = nullptr;
};

OPENMAYA_NAMESPACE_CLOSE
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::manipToPlugConversionCallback;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::plugToManipConversionCallback;
