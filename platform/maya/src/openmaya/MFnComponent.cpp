#include <maya/MFnComponent.h>
#include <maya/MFnDoubleIndexedComponent.h>
#include <maya/MFnSingleIndexedComponent.h>

#include "detail/Access.h"
#include "detail/Component.h"

using namespace MayaInternal;

namespace MayaInternal {

std::shared_ptr<ComponentImpl> componentOf(const MObject& object) {
    if (object.isNull()) return nullptr;
    return std::dynamic_pointer_cast<ComponentImpl>(MayaInternal::ApiAccess::impl(object));
}

const char* componentKeyword(MFn::Type kind) {
    switch (kind) {
        case MFn::kMeshVertComponent:
            return "vtx";
        case MFn::kMeshEdgeComponent:
            return "e";
        case MFn::kMeshPolygonComponent:
            return "f";
        case MFn::kCurveCVComponent:
        case MFn::kSurfaceCVComponent:
            return "cv";
        case MFn::kCurveEPComponent:
            return "ep";
        default:
            return "";
    }
}

}  // namespace MayaInternal

namespace {

std::shared_ptr<ComponentImpl> impl(const MObject& o, MStatus* status) {
    auto c = componentOf(o);
    if (status) *status = c ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return c;
}

bool twoIndexKind(MFn::Type kind) {
    return kind == MFn::kSurfaceCVComponent;
}

}  // namespace

int MFnComponent::elementCount(MStatus* status) const {
    auto c = impl(fObject, status);
    if (!c) return 0;
    return c->complete ? c->completeCount : static_cast<int>(c->elements.size());
}

MFn::Type MFnComponent::componentType(MStatus* status) const {
    auto c = impl(fObject, status);
    return c ? c->apiType() : MFn::kInvalid;
}

bool MFnComponent::isEmpty(MStatus* status) const {
    return elementCount(status) == 0;
}

bool MFnComponent::isEqual(MObject& other, MStatus* status) const {
    auto a = impl(fObject, status), b = componentOf(other);
    return a && b && a->apiType() == b->apiType() && a->elements == b->elements;
}

bool MFnComponent::isComplete(MStatus* status) const {
    auto c = impl(fObject, status);
    return c && c->complete;
}

MStatus MFnComponent::setComplete(bool complete) {
    auto c = componentOf(fObject);
    if (!c) return MStatus::kInvalidParameter;
    c->complete = complete;
    return MStatus::kSuccess;
}

MObject MFnSingleIndexedComponent::create(MFn::Type componentType, MStatus* status) {
    if (twoIndexKind(componentType) || !*componentKeyword(componentType)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    fObject = MayaInternal::ApiAccess::object(std::make_shared<ComponentImpl>(componentType, false));
    if (status) *status = MStatus::kSuccess;
    return fObject;
}

MStatus MFnSingleIndexedComponent::addElement(int element) {
    auto c = componentOf(fObject);
    if (!c || element < 0) return MStatus::kInvalidParameter;
    c->elements.insert({element, 0});
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::addElements(MIntArray& elements) {
    for (int e : elements)
        if (MStatus s = addElement(e); !s) return s;
    return MStatus::kSuccess;
}

int MFnSingleIndexedComponent::element(int index, MStatus* status) const {
    auto c = impl(fObject, status);
    if (!c || index < 0 || index >= static_cast<int>(c->elements.size())) {
        if (status) *status = MStatus::kInvalidParameter;
        return -1;
    }
    return (*std::next(c->elements.begin(), index))[0];
}

MStatus MFnSingleIndexedComponent::getElements(MIntArray& elements) const {
    elements.clear();
    auto c = componentOf(fObject);
    if (!c) return MStatus::kInvalidParameter;
    if (c->complete)
        for (int i = 0; i < c->completeCount; ++i) elements.append(i);
    else
        for (const auto& e : c->elements) elements.append(e[0]);
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::setCompleteData(int numElements) {
    auto c = componentOf(fObject);
    if (!c || numElements < 0) return MStatus::kInvalidParameter;
    c->complete = true;
    c->completeCount = numElements;
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::getCompleteData(int& numElements) const {
    auto c = componentOf(fObject);
    if (!c) return MStatus::kInvalidParameter;
    numElements = c->complete ? c->completeCount : 0;
    return MStatus::kSuccess;
}

MObject MFnDoubleIndexedComponent::create(MFn::Type componentType, MStatus* status) {
    if (!twoIndexKind(componentType)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    fObject = MayaInternal::ApiAccess::object(std::make_shared<ComponentImpl>(componentType, true));
    if (status) *status = MStatus::kSuccess;
    return fObject;
}

MStatus MFnDoubleIndexedComponent::addElement(int u, int v) {
    auto c = componentOf(fObject);
    if (!c || u < 0 || v < 0) return MStatus::kInvalidParameter;
    c->elements.insert({u, v});
    return MStatus::kSuccess;
}

MStatus MFnDoubleIndexedComponent::addElements(const MIntArray& u, const MIntArray& v) {
    if (u.length() != v.length()) return MStatus::kInvalidParameter;
    for (unsigned int i = 0; i < u.length(); ++i)
        if (MStatus s = addElement(u[i], v[i]); !s) return s;
    return MStatus::kSuccess;
}

MStatus MFnDoubleIndexedComponent::getElement(int index, int& u, int& v) const {
    auto c = componentOf(fObject);
    if (!c || index < 0 || index >= static_cast<int>(c->elements.size())) return MStatus::kInvalidParameter;
    const auto& e = *std::next(c->elements.begin(), index);
    u = e[0];
    v = e[1];
    return MStatus::kSuccess;
}

MStatus MFnDoubleIndexedComponent::getElements(MIntArray& u, MIntArray& v) const {
    u.clear();
    v.clear();
    auto c = componentOf(fObject);
    if (!c) return MStatus::kInvalidParameter;
    for (const auto& e : c->elements) {
        u.append(e[0]);
        v.append(e[1]);
    }
    return MStatus::kSuccess;
}
