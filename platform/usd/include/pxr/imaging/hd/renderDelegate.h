#ifndef PXR_IMAGING_HD_RENDER_DELEGATE_H
#define PXR_IMAGING_HD_RENDER_DELEGATE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/imaging/hd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A renderer as Hydra sees it. Here it answers what the imaging adapters ask of it: the material
/// network it reads, the shader source types it takes and whether it filters primvars.
class HdRenderDelegate {
public:
    HD_API virtual ~HdRenderDelegate();

    /// The material network selector ("glslfx", "ri" ...); empty by default.
    HD_API virtual TfToken GetMaterialNetworkSelector() const;
    /// The material render contexts in order of preference: one empty token by default.
    HD_API virtual TfTokenVector GetMaterialRenderContexts() const;
    /// Shader source types in order of preference; none by default.
    HD_API virtual TfTokenVector GetShaderSourceTypes() const;
    /// Whether only the primvars a material needs should be handed over; false by default.
    HD_API virtual bool IsPrimvarFilteringNeeded() const;

protected:
    HD_API HdRenderDelegate();
    HdRenderDelegate(const HdRenderDelegate &) = delete;
    HdRenderDelegate &operator=(const HdRenderDelegate &) = delete;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
