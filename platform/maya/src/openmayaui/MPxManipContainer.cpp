#include <maya/MPxManipContainer.h>

#include "ManipConverter.h"
#include "detail/Access.h"
#include "detail/Graph.h"
#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"

using MayaInternal::ApiAccess;
using MayaInternal::BaseManipKind;

MPxManipContainer::MPxManipContainer() : fConverter(new MayaInternal::ManipConverter(*this)) {}

MPxManipContainer::~MPxManipContainer() {
    delete fConverter;
}

MPxNode::Type MPxManipContainer::type() const {
    return kManipContainer;
}

MStatus MPxManipContainer::initialize() {
    return MStatus::kSuccess;
}

namespace MayaInternal {

MPxNode* makeManipulator(const MString& typeName, MPxNode::Type kind, MObject& object, MStatus* status) {
    auto fail = [&](MStatus s) -> MPxNode* {
        if (status) *status = s;
        object = MObject();
        return nullptr;
    };
    const auto type = NodeRegistry::instance().findType(std::string(typeName.asChar()));
    if (!type || type->kind != kind) return fail(MStatus::kInvalidParameter);
    MStatus s;
    const NodePtr node = Graph::instance().instantiate(type, &s);
    if (!node || !node->user) return fail(s ? MStatus(MStatus::kFailure) : s);
    object = node->object();
    if (status) *status = MStatus::kSuccess;
    return node->user;
}

}  // namespace MayaInternal

MPxManipContainer* MPxManipContainer::newManipulator(const MString& manipName, MObject& manipObject,
                                                     MStatus* ReturnStatus) {
    auto* container = dynamic_cast<MPxManipContainer*>(
        MayaInternal::makeManipulator(manipName, kManipContainer, manipObject, ReturnStatus));
    if (!container) return nullptr;
    const MStatus s = container->createChildren();
    if (!s) {
        if (ReturnStatus) *ReturnStatus = s;
        manipObject = MObject();
        return nullptr;
    }
    return container;
}

MStatus MPxManipContainer::createChildren() {
    return MStatus::kSuccess;
}

MStatus MPxManipContainer::connectToDependNode(const MObject& node) {
    if (node.isNull()) return MStatus::kInvalidParameter;
    // Values reached through the plugs just made read the node's current state.
    return fConverter->finished() ? fConverter->pullFromPlugs() : fConverter->finish();
}

void MPxManipContainer::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

void MPxManipContainer::preDrawUI(const M3dView&) {}

void MPxManipContainer::drawUI(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) const {}

MStatus MPxManipContainer::doPress() {
    return MStatus::kUnknownParameter;
}

MStatus MPxManipContainer::doDrag() {
    return MStatus::kUnknownParameter;
}

MStatus MPxManipContainer::doRelease() {
    return MStatus::kUnknownParameter;
}

MManipData MPxManipContainer::plugToManipConversion(unsigned int) {
    return MManipData();
}

MManipData MPxManipContainer::manipToPlugConversion(unsigned int) {
    return MManipData();
}

namespace {

// The manipulator's path holds the manipulator alone: a container keeps the paths it is given, and a path
// through the container would keep the container alive forever. Its parent is still the container.
MDagPath addBase(MayaInternal::ManipConverter& converter, BaseManipKind kind, const MString& name) {
    const auto manip = converter.add(kind, name.asChar());
    if (!manip) return MDagPath();
    return ApiAccess::path({manip});
}

}  // namespace

MDagPath MPxManipContainer::addDistanceManip(const MString& manipName, const MString&) {
    return addBase(*fConverter, BaseManipKind::Distance, manipName);
}

MDagPath MPxManipContainer::addToggleManip(const MString& manipName, const MString&) {
    return addBase(*fConverter, BaseManipKind::Toggle, manipName);
}

MDagPath MPxManipContainer::addCircleSweepManip(const MString& manipName, const MString&) {
    return addBase(*fConverter, BaseManipKind::CircleSweep, manipName);
}

MDagPath MPxManipContainer::addPointOnSurfaceManip(const MString& manipName, const MString&) {
    return addBase(*fConverter, BaseManipKind::PointOnSurface, manipName);
}

MStatus MPxManipContainer::finishAddingManips() {
    return fConverter->finish();
}

void MPxManipContainer::addPlugToManipConversion(unsigned int manipIndex) {
    fConverter->addToManip(manipIndex, nullptr, true);
}

unsigned int MPxManipContainer::addManipToPlugConversion(MPlug& plug) {
    return fConverter->addToPlug(plug, nullptr, true);
}

void MPxManipContainer::addPlugToManipConversionCallback(unsigned int manipIndex,
                                                         plugToManipConversionCallback callback) {
    fConverter->addToManip(manipIndex, callback, false);
}

unsigned int MPxManipContainer::addManipToPlugConversionCallback(MPlug& plug,
                                                                 manipToPlugConversionCallback callback) {
    return fConverter->addToPlug(plug, callback, false);
}

namespace {

using MayaInternal::ManipValue;

MStatus readTriple(MayaInternal::ManipConverter& c, unsigned int index, double* out) {
    const ManipValue* v = c.value(index);
    if (!v || (v->kind != ManipValue::Kind::Point && v->kind != ManipValue::Kind::Vector))
        return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) out[i] = v->v[i];
    return MStatus::kSuccess;
}

bool isScalar(const ManipValue& v) {
    return v.kind == ManipValue::Kind::Number || v.kind == ManipValue::Kind::Flag;
}

}  // namespace

MStatus MPxManipContainer::getConverterManipValue(unsigned int manipIndex, unsigned int& value) {
    const ManipValue* v = fConverter->value(manipIndex);
    if (!v || !isScalar(*v) || v->v[0] < 0.0)
        return MStatus::kInvalidParameter;
    value = static_cast<unsigned int>(v->v[0]);
    return MStatus::kSuccess;
}

MStatus MPxManipContainer::getConverterManipValue(unsigned int manipIndex, double& value) {
    const ManipValue* v = fConverter->value(manipIndex);
    if (!v || !isScalar(*v)) return MStatus::kInvalidParameter;
    value = v->v[0];
    return MStatus::kSuccess;
}

MStatus MPxManipContainer::getConverterManipValue(unsigned int manipIndex, double& x, double& y) {
    const ManipValue* v = fConverter->value(manipIndex);
    if (!v || v->kind != ManipValue::Kind::Param) return MStatus::kInvalidParameter;
    x = v->v[0];
    y = v->v[1];
    return MStatus::kSuccess;
}

MStatus MPxManipContainer::getConverterManipValue(unsigned int manipIndex, MPoint& point) {
    double t[3];
    const MStatus s = readTriple(*fConverter, manipIndex, t);
    if (s) point = MPoint(t[0], t[1], t[2]);
    return s;
}

MStatus MPxManipContainer::getConverterManipValue(unsigned int manipIndex, MVector& vector) {
    double t[3];
    const MStatus s = readTriple(*fConverter, manipIndex, t);
    if (s) vector = MVector(t[0], t[1], t[2]);
    return s;
}

MStatus MPxManipContainer::getConverterPlugValue(unsigned int plugIndex, double& value) {
    const MPlug* plug = fConverter->plug(plugIndex);
    if (!plug) return MStatus::kInvalidParameter;
    MStatus s;
    const double v = plug->asDouble(&s);
    if (s) value = v;
    return s;
}

namespace {

MStatus readPlugTriple(const MPlug* plug, double* out) {
    if (!plug || plug->numChildren() != 3) return MStatus::kInvalidParameter;
    MStatus s;
    for (unsigned int i = 0; i < 3 && s; ++i) out[i] = plug->child(i).asDouble(&s);
    return s;
}

}  // namespace

MStatus MPxManipContainer::getConverterPlugValue(unsigned int plugIndex, MPoint& point) {
    double t[3];
    const MStatus s = readPlugTriple(fConverter->plug(plugIndex), t);
    if (s) point = MPoint(t[0], t[1], t[2]);
    return s;
}

MStatus MPxManipContainer::getConverterPlugValue(unsigned int plugIndex, MVector& vector) {
    double t[3];
    const MStatus s = readPlugTriple(fConverter->plug(plugIndex), t);
    if (s) vector = MVector(t[0], t[1], t[2]);
    return s;
}
