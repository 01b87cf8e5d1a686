#ifndef MAVOUSD_CLUMP_REGION_H
#define MAVOUSD_CLUMP_REGION_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/schemaRegistry.h"
#include "pxr/usd/usd/stage.h"
#include "schema/api.h"
#include "schema/tokens.h"

#include <string>
#include <vector>

namespace jentra {

/// One partition of a groom's strands into clumps: a multiple-apply schema whose instance name is
/// the region name and whose one attribute, clumps:<name>:clumpIDs, holds each strand's clump id.
class MavoUsdClumpRegion : public PXR_NS::UsdAPISchemaBase {
public:
    static const PXR_NS::UsdSchemaKind schemaKind = PXR_NS::UsdSchemaKind::MultipleApplyAPI;

    explicit MavoUsdClumpRegion(const PXR_NS::UsdPrim &prim = PXR_NS::UsdPrim(),
                                const PXR_NS::TfToken &name = PXR_NS::TfToken())
        : PXR_NS::UsdAPISchemaBase(prim, name) {}
    explicit MavoUsdClumpRegion(const PXR_NS::UsdSchemaBase &schemaObj, const PXR_NS::TfToken &name)
        : PXR_NS::UsdAPISchemaBase(schemaObj.GetPrim(), name) {}
    MAVOUSD_API ~MavoUsdClumpRegion() override;

    /// includeInherited false: the base name clumpIDs alone. True: the API schema base's names,
    /// then each base name made into the instance's property name, then the base names.
    MAVOUSD_API static PXR_NS::TfTokenVector GetSchemaAttributeNames(bool includeInherited,
                                                                     const PXR_NS::TfToken &instanceName);

    /// The region of that name on the prim; checks nothing.
    MAVOUSD_API static MavoUsdClumpRegion Get(const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &name);
    /// The region whose API path ("/Fur.clumps:name") is given; "Invalid stage" for a null stage,
    /// "Invalid clumps path <path>." for any other path.
    MAVOUSD_API static MavoUsdClumpRegion Get(const PXR_NS::UsdStagePtr &stage, const PXR_NS::SdfPath &path);
    /// The regions applied to the prim, in its applied-schema order.
    MAVOUSD_API static std::vector<MavoUsdClumpRegion> GetSchemaInstances(const PXR_NS::UsdPrim &prim);
    /// Whether the token is the base name of one of the schema's properties (clumpIDs).
    MAVOUSD_API static bool IsSchemaPropertyBaseName(const PXR_NS::TfToken &baseName);
    /// Whether the path names a region itself (not its attribute); the region name goes to name.
    MAVOUSD_API static bool IsJentraMavoClumpRegionAPIPath(const PXR_NS::SdfPath &path, PXR_NS::TfToken *name);
    /// Applies the region to the prim; an invalid object when the prim refuses it.
    /// Whether the schema can be applied to the prim under the instance name: the prim must be
    /// valid and the name a namespaced identifier that does not end in the schema's property
    /// name. When it cannot, whyNot (when given) gets the reason.
    MAVOUSD_API static bool CanApply(const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &name,
                                     std::string *whyNot = nullptr);
    MAVOUSD_API static MavoUsdClumpRegion Apply(const PXR_NS::UsdPrim &prim, const PXR_NS::TfToken &name);

    /// The region's name.
    const PXR_NS::TfToken &GetName() const { return _GetInstanceName(); }

    /// Clump id of each strand of the groom, in strand order (uniform int[]).
    MAVOUSD_API PXR_NS::UsdAttribute GetClumpIDsAttr() const;
    MAVOUSD_API PXR_NS::UsdAttribute CreateClumpIDsAttr(PXR_NS::VtValue const &defaultValue = PXR_NS::VtValue(),
                                                        bool writeSparsely = false) const;

protected:
    MAVOUSD_API PXR_NS::UsdSchemaKind _GetSchemaKind() const override;

private:
    friend class PXR_NS::UsdSchemaRegistry;
    MAVOUSD_API static const PXR_NS::TfType &_GetStaticTfType();
    static bool _IsTypedSchema();
    MAVOUSD_API const PXR_NS::TfType &_GetTfType() const override;
};

}  // namespace jentra

#endif
