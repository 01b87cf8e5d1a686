/*
 * Holds one input event's position, button and modifier bits as plain values, which callers set or
 * query independently. The status results report success throughout, since no query depends on
 * anything outside the object.
 */
#include <maya/MEvent.h>

MEvent::MEvent() = default;

MEvent::~MEvent() = default;

MStatus MEvent::getPosition(short& x_pos, short& y_pos) const {
    x_pos = fX;
    y_pos = fY;
    return MStatus::kSuccess;
}

// Also changes what getWindowPosition returns, as both read the same pair.
MStatus MEvent::setPosition(short x_pos, short y_pos) {
    fX = x_pos;
    fY = y_pos;
    return MStatus::kSuccess;
}

MStatus MEvent::getWindowPosition(short& x_pos, short& y_pos) const {
    // The host's views fill their windows.
    return getPosition(x_pos, y_pos);
}

MEvent::MouseButtonType MEvent::mouseButton(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    // The stored number is cast without a range check, so it must already be a MouseButtonType
    // value.
    return static_cast<MouseButtonType>(fButton);
}

bool MEvent::isModifierKeyRelease(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fModifierKeyRelease;
}

MEvent::ModifierType MEvent::modifiers(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return static_cast<ModifierType>(fModifiers);
}

// Replaces the whole set of modifiers; earlier bits are not kept.
MStatus MEvent::setModifiers(const ModifierType& modType) {
    fModifiers = modType;
    return MStatus::kSuccess;
}

bool MEvent::isModifierNone(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fModifiers == 0;
}

// Tests one bit, so with shift and control both held this and isModifierControl are both true.
bool MEvent::isModifierShift(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return (fModifiers & shiftKey) != 0;
}

bool MEvent::isModifierControl(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return (fModifiers & controlKey) != 0;
}

// Looks at the event's button, not at the modifier bits, so setModifiers has no effect on it.
bool MEvent::isModifierLeftMouseButton(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fButton == kLeftMouse;
}

bool MEvent::isModifierMiddleMouseButton(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fButton == kMiddleMouse;
}

const char* MEvent::className() {
    return "MEvent";
}
