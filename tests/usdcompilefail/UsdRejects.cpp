// Code that the real OpenUSD 21.08 headers reject must not compile against the host layer either.
// Each case is compiled twice: with MAVO_REJECTED, holding the form USD rejects (the test expects
// the compiler to fail), and without it, holding the accepted form next to it (the test expects
// success), so a case cannot pass because of an unrelated error.
#include <pxr/base/tf/refPtr.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/apiSchemaBase.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/mesh.h>

#if MAVO_CASE == 8 && !defined(MAVO_REJECTED)
#include <pxr/usd/sdf/primSpec.h>
#endif
#if MAVO_CASE == 6
#ifdef MAVO_REJECTED
#include <pxr/usd/sdf/usdaFileFormat.h>
#else
#include <pxr/usd/usd/usdaFileFormat.h>
#endif
#endif

PXR_NAMESPACE_USING_DIRECTIVE

class RejectsTestAPI : public UsdAPISchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::SingleApplyAPI;
    explicit RejectsTestAPI(const UsdPrim &prim = UsdPrim()) : UsdAPISchemaBase(prim) {}
};

class RejectsTestFormat : public SdfFileFormat {
public:
    RejectsTestFormat() : SdfFileFormat(TfToken("t"), TfToken("1"), TfToken("t"), "t") {}
    bool Read(SdfLayer *, const std::string &, bool) const override { return false; }
#if !(MAVO_CASE == 5 && defined(MAVO_REJECTED))
    bool CanRead(const std::string &) const override { return false; }
#endif
};

void cases(const UsdPrim &prim, const SdfLayerRefPtr &layer, SdfTokenListOp &op, const UsdGeomCamera &cam) {
    (void)prim, (void)layer, (void)op, (void)cam;
#if MAVO_CASE == 1
    // ApplyAPI takes applied API schemas only.
#ifdef MAVO_REJECTED
    prim.ApplyAPI<UsdGeomMesh>();
#else
    prim.ApplyAPI<RejectsTestAPI>();
#endif
#elif MAVO_CASE == 2
    // TfDynamic_cast names the target pointer type, not the class.
#ifdef MAVO_REJECTED
    TfDynamic_cast<SdfLayer>(layer);
#else
    TfDynamic_cast<SdfLayerRefPtr>(layer);
#endif
#elif MAVO_CASE == 3
    // 21.08's list-op setters return nothing.
#ifdef MAVO_REJECTED
    const bool changed = op.SetPrependedItems({TfToken("a")});
    (void)changed;
#else
    op.SetPrependedItems({TfToken("a")});
#endif
#elif MAVO_CASE == 4
    // Members USD's SdfLayer and SdfListOp do not have.
#ifdef MAVO_REJECTED
    layer->GetRootPrimNames();
    op.ClearEdits();
#else
    layer->GetFieldAs<TfTokenVector>(SdfPath::AbsoluteRootPath(), SdfChildrenKeys->PrimChildren);
    op.Clear();
#endif
#elif MAVO_CASE == 5
    // SdfFileFormat::CanRead is pure: a format without it cannot be made.
    RejectsTestFormat format;
    (void)format;
#elif MAVO_CASE == 7
    // The camera's exposure attributes of later releases.
#ifdef MAVO_REJECTED
    cam.GetExposureIsoAttr();
#else
    cam.GetExposureAttr();
#endif
#elif MAVO_CASE == 8
    // SdfJustCreatePrimInLayer is declared in primSpec.h, not layer.h.
    SdfJustCreatePrimInLayer(layer, SdfPath("/A"));
#endif
}
