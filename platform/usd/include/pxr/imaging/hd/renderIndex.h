#ifndef PXR_IMAGING_HD_RENDER_INDEX_H
#define PXR_IMAGING_HD_RENDER_INDEX_H

#include "pxr/pxr.h"
#include "pxr/imaging/hd/api.h"
#include "pxr/imaging/hd/driver.h"
#include "pxr/imaging/hd/renderDelegate.h"

PXR_NAMESPACE_OPEN_SCOPE

/// The index of a scene's Hydra prims for one render delegate. Here it hands out its render
/// delegate; the prims themselves are kept by the imaging delegate's index proxy.
class HdRenderIndex {
public:
    /// A new index for the delegate (which the caller keeps owning); null for a null delegate.
    HD_API static HdRenderIndex *New(HdRenderDelegate *renderDelegate, HdDriverVector const &drivers);
    HD_API ~HdRenderIndex();
    HdRenderIndex(const HdRenderIndex &) = delete;
    HdRenderIndex &operator=(const HdRenderIndex &) = delete;

    HD_API HdRenderDelegate *GetRenderDelegate() const;
    HD_API HdDriverVector const &GetDrivers() const;

private:
    HdRenderIndex(HdRenderDelegate *renderDelegate, HdDriverVector const &drivers);
    HdRenderDelegate *_renderDelegate;
    HdDriverVector _drivers;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
