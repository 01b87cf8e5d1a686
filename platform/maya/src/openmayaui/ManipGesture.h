#pragma once
// A manipulator gesture: the handle a press picks among the manipulators the current tool holds, the
// press, drags and release that handle then receives, and the one undo step the gesture leaves.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <memory>
#include <string>
#include <vector>

namespace MayaInternal {

struct FrameState;
class BaseManip;
struct GesturePlugs;

class ManipGesture {
public:
    // The handle under the pointer (port pixels from the lower left) among the manipulators the context
    // holds, the one nearest the camera; null when the press meets none. Viewport 2.0 picks the selectable
    // drawables the manipulators' drawUI makes; the legacy viewport runs their draw in OpenGL's selection
    // mode through an 8 by 8 pixel pick matrix (only with a current GL context; containers' base
    // manipulators are not drawn there, so only manipulator nodes are picked).
    static std::unique_ptr<ManipGesture> pick(MPxContext& context, unsigned int view, const FrameState& frame,
                                              short x, short y);
    // A gesture on one GL-named handle of a manipulator node, or on the named base manipulator of a
    // container; null (with the reason) when there is no such handle.
    static std::unique_ptr<ManipGesture> onHandle(const MObject& manipulator, MGLuint handle,
                                                  unsigned int view, MStatus& status);
    static std::unique_ptr<ManipGesture> onBaseManip(const MObject& container, const std::string& name,
                                                     unsigned int view, MStatus& status);
    ~ManipGesture();

    // The press reads the connected plugs, the handle takes the event and the plugs are written; a press
    // that fails ends the gesture.
    MStatus press(short x, short y);
    MStatus drag(short x, short y);
    // The release ends the gesture. When the plugs the manipulator writes hold other values than at the
    // press, one undo step takes them back to the press's (and redo forward again).
    MStatus release(short x, short y);
    bool open() const { return fOpen; }

private:
    ManipGesture() = default;
    MStatus ray(short x, short y, MPoint& point, MVector& direction) const;

    MObject fObject;
    MPxManipulatorNode* fNode = nullptr;
    MPxManipContainer* fContainer = nullptr;
    std::shared_ptr<BaseManip> fHandle;
    MGLuint fName = 0;
    unsigned int fView = 0;
    bool fOpen = false;
    // A container's last usable pointer ray: a release whose point has none releases there.
    MPoint fLastPoint;
    MVector fLastDirection;
    std::unique_ptr<GesturePlugs> fPlugs;
};

}  // namespace MayaInternal
