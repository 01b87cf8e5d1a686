#pragma once
// Base class of manipulators drawn and handled by the plug-in itself: named values (numbers, points,
// vectors) connected to plugs, GL names for its handles, and the pointer events on the active handle.
#include <maya/M3dView.h>
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

// GL names of the handles are MGLuint.
#include <maya/MGLdefinitions.h>

namespace MayaInternal {
struct ManipNodeState;
struct ManipNodeAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxManipulatorNode : public MPxNode {
public:
    MPxManipulatorNode();
    ~MPxManipulatorNode() override;
    MPxNode::Type type() const override;
    static MStatus initialize();
    // Makes a manipulator of a registered kManipulatorNode type; it lives while its object is held.
    static MPxManipulatorNode* newManipulator(const MString& manipName, MObject& manipObject,
                                              MStatus* ReturnStatus = NULL);

    virtual MStatus connectToDependNode(const MObject& dependNode);
    virtual MStatus doPress(M3dView& view);
    virtual MStatus doDrag(M3dView& view);
    virtual MStatus doRelease(M3dView& view);
    virtual MStatus doMove(M3dView& view, bool& refresh);

    MStatus finishAddingManips();
    MStatus registerForMouseMove();
    MStatus deregisterForMouseMove();
    MStatus glFirstHandle(MGLuint& firstHandle);
    MStatus glActiveName(MGLuint& name);
    // The pointer as a line in the manipulator's space (world space here: manipulators have no
    // transform of their own), and its port position now, at the press and at the release.
    MStatus mouseRay(MPoint& linePoint, MVector& lineDirection) const;
    MStatus mouseRayWorld(MPoint& linePoint, MVector& lineDirection) const;
    MStatus mousePosition(short& x_pos, short& y_pos);
    MStatus mouseDown(short& x_pos, short& y_pos);
    MStatus mouseUp(short& x_pos, short& y_pos);

    MStatus addDoubleValue(const MString& valueName, double defaultValue, int& valueIndex);
    MStatus addPointValue(const MString& valueName, const MPoint& defaultValue, int& valueIndex);
    MStatus addVectorValue(const MString& valueName, const MVector& defaultValue, int& valueIndex);
    MStatus setDoubleValue(int valueIndex, double value);
    MStatus setPointValue(int valueIndex, const MPoint& value);
    MStatus setVectorValue(int valueIndex, const MVector& value);
    MStatus getDoubleValue(int valueIndex, bool previousValue, double& value);
    MStatus getPointValue(int valueIndex, bool previousValue, MPoint& value);
    MStatus getVectorValue(int valueIndex, bool previousValue, MVector& value);
    MStatus connectPlugToValue(const MPlug& plug, int valueIndex, int& plugIndex);

    // Drawing: the viewport calls preDrawUI and then drawUI for every frame a tool shows the manipulator; draw is
    // the legacy viewport's, which the host never calls.
    virtual void preDrawUI(const M3dView& view);
    virtual void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) const;
    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status);
    // Legacy drawing: in select mode the handle's GL name is loaded, otherwise the colour is set.
    MStatus colorAndName(M3dView& view, MGLuint glName, bool glNameIsPickable, short colorIndex) const;
    MStatus shouldDrawHandleAsSelected(unsigned int name, bool& useSelectedColor) const;
    MStatus setHandleColor(MHWRender::MUIDrawManager& drawManager, unsigned int handleName, short colorIndex) const;
    // Indices into the active colour table.
    short mainColor() const;
    short xColor() const;
    short yColor() const;
    short zColor() const;
    short selectedColor() const;

private:
    friend struct MayaInternal::ManipNodeAccess;
    MayaInternal::ManipNodeState* fState = nullptr;
};

OPENMAYA_NAMESPACE_CLOSE
