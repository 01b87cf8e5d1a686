#pragma once
// A pointer event delivered to a tool context: port position, button and modifier keys.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

namespace MayaInternal {
struct ToolAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MEvent {
public:
    enum ModifierType { shiftKey = 1 << 0, controlKey = 1 << 2 };
    enum MouseButtonType { kLeftMouse = 1 << 6, kMiddleMouse = kLeftMouse << 1 };

    MEvent();
    virtual ~MEvent();

    // Port coordinates, origin at the lower left of the view.
    MStatus getPosition(short& x_pos, short& y_pos) const;
    MStatus setPosition(short x_pos, short y_pos);
    MStatus getWindowPosition(short& x_pos, short& y_pos) const;
    MouseButtonType mouseButton(MStatus* ReturnStatus = NULL) const;
    bool isModifierKeyRelease(MStatus* ReturnStatus = NULL) const;
    ModifierType modifiers(MStatus* ReturnStatus = NULL) const;
    MStatus setModifiers(const ModifierType& modType);
    bool isModifierNone(MStatus* ReturnStatus = NULL) const;
    bool isModifierShift(MStatus* ReturnStatus = NULL) const;
    bool isModifierControl(MStatus* ReturnStatus = NULL) const;
    bool isModifierLeftMouseButton(MStatus* ReturnStatus = NULL) const;
    bool isModifierMiddleMouseButton(MStatus* ReturnStatus = NULL) const;
    static const char* className();

private:
    friend struct MayaInternal::ToolAccess;
    short fX = 0;
    short fY = 0;
    int fButton = kLeftMouse;
    int fModifiers = 0;
    bool fModifierKeyRelease = false;
};

OPENMAYA_NAMESPACE_CLOSE
