#include <maya/MPxManipulatorNode.h>

#include "ManipConverter.h"
#include "ManipNodeState.h"

using MayaInternal::ManipNodeState;

namespace MayaInternal {

namespace {

// Each manipulator takes its own block of GL names, so names of two manipulators never meet.
MGLuint nextNameBlock() {
    static MGLuint next = 1;
    const MGLuint first = next;
    next += 256;
    return first;
}

}  // namespace

MStatus ManipNodeState::pull() {
    for (const Connection& c : connections) {
        Value& v = values[static_cast<size_t>(c.value)];
        MStatus s;
        if (v.triple) {
            if (c.plug.numChildren() != 3) return MStatus::kInvalidParameter;
            for (unsigned int i = 0; i < 3 && s; ++i) v.current[i] = c.plug.child(i).asDouble(&s);
        } else {
            v.current[0] = c.plug.asDouble(&s);
        }
        if (!s) return s;
    }
    return MStatus::kSuccess;
}

MStatus ManipNodeState::push() {
    for (Connection& c : connections) {
        const Value& v = values[static_cast<size_t>(c.value)];
        MStatus s;
        if (v.triple) {
            if (c.plug.numChildren() != 3) return MStatus::kInvalidParameter;
            for (unsigned int i = 0; i < 3 && s; ++i) {
                MPlug child = c.plug.child(i);
                s = child.setDouble(v.current[i]);
            }
        } else {
            s = c.plug.setDouble(v.current[0]);
        }
        if (!s) return s;
    }
    return MStatus::kSuccess;
}

}  // namespace MayaInternal

MPxManipulatorNode::MPxManipulatorNode() : fState(new ManipNodeState) {
    fState->firstHandle = MayaInternal::nextNameBlock();
}

MPxManipulatorNode::~MPxManipulatorNode() {
    delete fState;
}

MPxNode::Type MPxManipulatorNode::type() const {
    return kManipulatorNode;
}

MStatus MPxManipulatorNode::initialize() {
    return MStatus::kSuccess;
}

MPxManipulatorNode* MPxManipulatorNode::newManipulator(const MString& manipName, MObject& manipObject,
                                                       MStatus* ReturnStatus) {
    auto* manip = dynamic_cast<MPxManipulatorNode*>(
        MayaInternal::makeManipulator(manipName, kManipulatorNode, manipObject, ReturnStatus));
    if (manip) manip->postConstructor();
    return manip;
}

MStatus MPxManipulatorNode::connectToDependNode(const MObject& dependNode) {
    if (dependNode.isNull()) return MStatus::kInvalidParameter;
    fState->finished = true;
    return fState->pull();
}

MStatus MPxManipulatorNode::doPress(M3dView&) {
    return MStatus::kUnknownParameter;
}
MStatus MPxManipulatorNode::doDrag(M3dView&) {
    return MStatus::kUnknownParameter;
}
MStatus MPxManipulatorNode::doRelease(M3dView&) {
    return MStatus::kUnknownParameter;
}
MStatus MPxManipulatorNode::doMove(M3dView&, bool& refresh) {
    refresh = false;
    return MStatus::kUnknownParameter;
}

MStatus MPxManipulatorNode::finishAddingManips() {
    fState->finished = true;
    return fState->pull();
}

MStatus MPxManipulatorNode::registerForMouseMove() {
    fState->moveRegistered = true;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::deregisterForMouseMove() {
    fState->moveRegistered = false;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::glFirstHandle(MGLuint& firstHandle) {
    firstHandle = fState->firstHandle;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::glActiveName(MGLuint& name) {
    if (!fState->hasActive) return MStatus::kFailure;
    name = fState->active;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::mouseRay(MPoint& linePoint, MVector& lineDirection) const {
    return mouseRayWorld(linePoint, lineDirection);
}

MStatus MPxManipulatorNode::mouseRayWorld(MPoint& linePoint, MVector& lineDirection) const {
    M3dView view;
    const MStatus s = M3dView::get3dView(fState->view, view);
    if (!s) return s;
    return view.viewToWorld(fState->x, fState->y, linePoint, lineDirection);
}

MStatus MPxManipulatorNode::mousePosition(short& x_pos, short& y_pos) {
    x_pos = fState->x;
    y_pos = fState->y;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::mouseDown(short& x_pos, short& y_pos) {
    x_pos = fState->downX;
    y_pos = fState->downY;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::mouseUp(short& x_pos, short& y_pos) {
    x_pos = fState->upX;
    y_pos = fState->upY;
    return MStatus::kSuccess;
}

namespace {

MStatus addValue(ManipNodeState& state, const MString& name, bool triple, const double* v, int& index) {
    if (state.finished || name.length() == 0) return MStatus::kFailure;
    for (const auto& existing : state.values)
        if (existing.name == name.asChar()) return MStatus::kInvalidParameter;
    ManipNodeState::Value value;
    value.name = name.asChar();
    value.triple = triple;
    for (int i = 0; i < (triple ? 3 : 1); ++i) value.current[i] = value.previous[i] = v[i];
    state.values.push_back(value);
    index = static_cast<int>(state.values.size() - 1);
    return MStatus::kSuccess;
}

ManipNodeState::Value* valueAt(ManipNodeState& state, int index, bool triple) {
    if (index < 0 || static_cast<size_t>(index) >= state.values.size()) return nullptr;
    ManipNodeState::Value& v = state.values[static_cast<size_t>(index)];
    return v.triple == triple ? &v : nullptr;
}

}  // namespace

MStatus MPxManipulatorNode::addDoubleValue(const MString& valueName, double defaultValue, int& valueIndex) {
    return addValue(*fState, valueName, false, &defaultValue, valueIndex);
}

MStatus MPxManipulatorNode::addPointValue(const MString& valueName, const MPoint& defaultValue, int& valueIndex) {
    const double v[3] = {defaultValue.x, defaultValue.y, defaultValue.z};
    return addValue(*fState, valueName, true, v, valueIndex);
}

MStatus MPxManipulatorNode::addVectorValue(const MString& valueName, const MVector& defaultValue,
                                           int& valueIndex) {
    const double v[3] = {defaultValue.x, defaultValue.y, defaultValue.z};
    return addValue(*fState, valueName, true, v, valueIndex);
}

MStatus MPxManipulatorNode::setDoubleValue(int valueIndex, double value) {
    auto* v = valueAt(*fState, valueIndex, false);
    if (!v) return MStatus::kInvalidParameter;
    v->current[0] = value;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::setPointValue(int valueIndex, const MPoint& value) {
    auto* v = valueAt(*fState, valueIndex, true);
    if (!v) return MStatus::kInvalidParameter;
    v->current[0] = value.x;
    v->current[1] = value.y;
    v->current[2] = value.z;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::setVectorValue(int valueIndex, const MVector& value) {
    return setPointValue(valueIndex, MPoint(value.x, value.y, value.z));
}

MStatus MPxManipulatorNode::getDoubleValue(int valueIndex, bool previousValue, double& value) {
    auto* v = valueAt(*fState, valueIndex, false);
    if (!v) return MStatus::kInvalidParameter;
    value = previousValue ? v->previous[0] : v->current[0];
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::getPointValue(int valueIndex, bool previousValue, MPoint& value) {
    auto* v = valueAt(*fState, valueIndex, true);
    if (!v) return MStatus::kInvalidParameter;
    const double* d = previousValue ? v->previous : v->current;
    value = MPoint(d[0], d[1], d[2]);
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::getVectorValue(int valueIndex, bool previousValue, MVector& value) {
    MPoint p;
    const MStatus s = getPointValue(valueIndex, previousValue, p);
    if (s) value = MVector(p.x, p.y, p.z);
    return s;
}

MStatus MPxManipulatorNode::connectPlugToValue(const MPlug& plug, int valueIndex, int& plugIndex) {
    if (plug.isNull() || valueIndex < 0 || static_cast<size_t>(valueIndex) >= fState->values.size())
        return MStatus::kInvalidParameter;
    fState->connections.push_back({plug, valueIndex});
    plugIndex = static_cast<int>(fState->connections.size() - 1);
    return MStatus::kSuccess;
}
