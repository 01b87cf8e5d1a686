// Code that the real OpenUSD 21.08 headers reject must not compile against the host layer either.
// Each case is compiled twice: with MAVO_REJECTED, holding the form USD rejects (the test expects
// the compiler to fail), and without it, holding the accepted form next to it (the test expects
// success), so a case cannot pass because of an unrelated error.
#if MAVO_CASE == 8
// SdfJustCreatePrimInLayer is declared in primSpec.h, not layer.h. (USD's usd/prim.h reaches
// primSpec.h through the schema registry, so this case includes nothing else.)
#include <pxr/usd/sdf/layer.h>
#ifndef MAVO_REJECTED
#include <pxr/usd/sdf/primSpec.h>
#endif

PXR_NAMESPACE_USING_DIRECTIVE

void cases(const SdfLayerRefPtr &layer) { SdfJustCreatePrimInLayer(layer, SdfPath("/A")); }
#else
#include <pxr/base/tf/refPtr.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/apiSchemaBase.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <optional>

#if MAVO_CASE >= 9
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>
#endif
#if MAVO_CASE == 15
#ifdef MAVO_REJECTED
#include <pxr/usdImaging/usdImaging/valueCache.h>
#else
#include <pxr/usdImaging/usdImaging/primvarDescCache.h>
#endif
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

#if MAVO_CASE >= 13 && MAVO_CASE <= 16
// An adapter overriding one operation, in its old form when rejected.
class RejectsTestAdapter : public UsdImagingPrimAdapter {
public:
#if MAVO_CASE == 13
    // SamplePrimvar takes the indices of an indexed primvar's samples.
#ifdef MAVO_REJECTED
    size_t SamplePrimvar(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode, size_t, float *,
                         VtValue *) override {
        return 0;
    }
#else
    size_t SamplePrimvar(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode, size_t, float *, VtValue *,
                         VtIntArray *) override {
        return 0;
    }
#endif
#elif MAVO_CASE == 14
    // Get takes the indices of an indexed primvar.
#ifdef MAVO_REJECTED
    VtValue Get(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode) const override { return {}; }
#else
    VtValue Get(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode, VtIntArray *) const override {
        return {};
    }
#endif
#elif MAVO_CASE == 15
    // The primvar descriptor cache, not the value cache of earlier releases.
#ifdef MAVO_REJECTED
    UsdImagingValueCache *Cache() const { return _GetValueCache(); }
#else
    UsdImagingPrimvarDescCache *Cache() const { return _GetPrimvarDescCache(); }
#endif
#elif MAVO_CASE == 16
    // Material render contexts, not a network selector.
#ifdef MAVO_REJECTED
    TfToken Contexts() const { return _GetMaterialNetworkSelector(); }
#else
    TfTokenVector Contexts() const { return _GetMaterialRenderContexts(); }
#endif
#endif
};
#endif

#if MAVO_CASE == 17
// The computation inputs and outputs are returned by value.
class RejectsComputationAdapter : public UsdImagingPrimAdapter {
public:
#ifdef MAVO_REJECTED
    const HdExtComputationInputDescriptorVector &GetExtComputationInputs(
        UsdPrim const &, SdfPath const &, const UsdImagingInstancerContext *) const override {
        static const HdExtComputationInputDescriptorVector none;
        return none;
    }
#else
    HdExtComputationInputDescriptorVector GetExtComputationInputs(UsdPrim const &, SdfPath const &,
                                                                  const UsdImagingInstancerContext *) const override {
        return {};
    }
#endif
};
#endif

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
#elif MAVO_CASE == 9
    // VtArray fills through assign; resize takes a size and at most a function filling the new
    // elements.
    VtFloatArray values;
#ifdef MAVO_REJECTED
    values.resize(3, 0.0f);
#else
    values.assign(3, 0.0f);
#endif
#elif MAVO_CASE == 10
    // The copy policies hand boost::optional values over.
#ifdef MAVO_REJECTED
    const SdfShouldCopyValueFn value = [](SdfSpecType, const TfToken &, const SdfLayerHandle &, const SdfPath &, bool,
                                          const SdfLayerHandle &, const SdfPath &, bool,
                                          std::optional<VtValue> *) { return true; };
#else
    const SdfShouldCopyValueFn value = [](SdfSpecType, const TfToken &, const SdfLayerHandle &, const SdfPath &, bool,
                                          const SdfLayerHandle &, const SdfPath &, bool,
                                          boost::optional<VtValue> *) { return true; };
#endif
    (void)value;
#elif MAVO_CASE == 11 || MAVO_CASE == 12
    // The index proxy takes no parent path: the adapter answers GetInstancerId.
    UsdImagingIndexProxy *index = nullptr;
#if MAVO_CASE == 11 && defined(MAVO_REJECTED)
    index->InsertRprim(TfToken("mesh"), SdfPath("/A"), SdfPath(), prim);
#elif MAVO_CASE == 11
    index->InsertRprim(TfToken("mesh"), SdfPath("/A"), prim);
#elif defined(MAVO_REJECTED)
    index->InsertInstancer(SdfPath("/A"), SdfPath(), prim);
#else
    index->InsertInstancer(SdfPath("/A"), prim);
#endif
#endif
}
#endif
