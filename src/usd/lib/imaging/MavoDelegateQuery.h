#ifndef MAVOUSD_MAVODELEGATEQUERY_H
#define MAVOUSD_MAVODELEGATEQUERY_H

#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>

PXR_NAMESPACE_OPEN_SCOPE
class UsdImagingDelegate;
class UsdImagingPrimAdapter;
PXR_NAMESPACE_CLOSE_SCOPE

/// Two facts about the UsdImaging delegate that drives a prim adapter, for which USD has no public
/// call: which render delegate renders its index, and which camera it samples motion with. Built
/// on the spot from an adapter; it keeps only a pointer to the adapter's imaging delegate and must
/// not outlive the adapter.
class MavoDelegateQuery {
public:
    /// Render delegates told apart by their run-time type name.
    enum RenderDelegateKind : int { Unknown = 0, Dravik = 1, Sorvane = 2, Other = 3 };

    explicit MavoDelegateQuery(const PXR_NS::UsdImagingPrimAdapter& adapter);

    /// 1 when the render delegate's type name holds "HdDravik", else 2 when it holds "HdSorvane",
    /// else 3; 0 without an imaging delegate.
    int getRenderDelegateType() const;
    /// The camera path the imaging delegate samples with (empty when none was set); null without
    /// an imaging delegate.
    const PXR_NS::SdfPath* getCameraPathForSampling() const;

    /// The imaging delegate of an adapter, or null when it cannot be reached. The braid adapter
    /// reaches the delegate through this too.
    static PXR_NS::UsdImagingDelegate* imagingDelegateOf(const PXR_NS::UsdImagingPrimAdapter& adapter);
    /// The sampling camera path of an imaging delegate, or null.
    static const PXR_NS::SdfPath* cameraPathForSamplingOf(const PXR_NS::UsdImagingDelegate* delegate);
    /// The kind of a render delegate's type name (a leading '*' skipped).
    static int renderDelegateKindOf(const char* typeName);

private:
    PXR_NS::UsdImagingDelegate* m_delegate;
};

#endif
