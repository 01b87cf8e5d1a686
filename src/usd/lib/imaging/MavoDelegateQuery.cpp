// The imaging delegate of an adapter and the delegate's sampling camera are private members of
// UsdImaging. They are reached through member pointers taken by explicit template instantiations
// (which may name private members), never at byte offsets: a USD build whose members differ in
// name or type does not compile against this file instead of reading the wrong memory.
#include "imaging/MavoDelegateQuery.h"

#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/usdImaging/usdImaging/delegate.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <cstring>
#include <typeinfo>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using DelegateMember = UsdImagingDelegate* UsdImagingPrimAdapter::*;
using CameraMember = SdfPath UsdImagingDelegate::*;

DelegateMember s_delegatePtr = nullptr;
CameraMember s_delegateCameraPath = nullptr;

// Stores the member pointer it is instantiated with into the destination when the library loads.
template <class Class, class Member, Member Class::*Ptr, Member Class::**Dest>
struct StealPrivateMemberPtr {
    StealPrivateMemberPtr() { *Dest = Ptr; }
    static StealPrivateMemberPtr instance;
};
template <class Class, class Member, Member Class::*Ptr, Member Class::**Dest>
StealPrivateMemberPtr<Class, Member, Ptr, Dest> StealPrivateMemberPtr<Class, Member, Ptr, Dest>::instance;

template struct StealPrivateMemberPtr<UsdImagingPrimAdapter, UsdImagingDelegate*, &UsdImagingPrimAdapter::_delegate,
                                      &s_delegatePtr>;
template struct StealPrivateMemberPtr<UsdImagingDelegate, SdfPath, &UsdImagingDelegate::_cameraPathForSampling,
                                      &s_delegateCameraPath>;

}  // namespace

UsdImagingDelegate* MavoDelegateQuery::imagingDelegateOf(const UsdImagingPrimAdapter& adapter) {
    return s_delegatePtr ? adapter.*s_delegatePtr : nullptr;
}

const SdfPath* MavoDelegateQuery::cameraPathForSamplingOf(const UsdImagingDelegate* delegate) {
    return delegate && s_delegateCameraPath ? &(delegate->*s_delegateCameraPath) : nullptr;
}

int MavoDelegateQuery::renderDelegateKindOf(const char* name) {
    if (!name) return Other;
    if (*name == '*') ++name;
    if (std::strstr(name, "HdDravik")) return Dravik;
    if (std::strstr(name, "HdSorvane")) return Sorvane;
    return Other;
}

MavoDelegateQuery::MavoDelegateQuery(const UsdImagingPrimAdapter& adapter) : m_delegate(imagingDelegateOf(adapter)) {}

int MavoDelegateQuery::getRenderDelegateType() const {
    if (!m_delegate) return Unknown;
    const HdRenderDelegate* renderDelegate = m_delegate->GetRenderIndex().GetRenderDelegate();
    if (!renderDelegate) return Other;
    return renderDelegateKindOf(typeid(*renderDelegate).name());
}

const SdfPath* MavoDelegateQuery::getCameraPathForSampling() const { return cameraPathForSamplingOf(m_delegate); }
