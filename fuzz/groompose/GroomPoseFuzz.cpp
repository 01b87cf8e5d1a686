// Feeds arbitrary groom-pose arrays, zapped strands, vertex ratio, root extensions, density scale,
// packed skinning guides (curves and cages) and forced-primvar text through the groom-pose reader
// and the procedural's update and getters.
// Every input must be read or refused: no crash, no read past an array, no NaN normal.
#include <FuzzQuiet.h>
#include <procedural/MavoFurNodeQuery.h>
#include <procedural/MavoPrimvars.h>
#include <procedural/MavoProcedural.h>
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>
#include <schema/skinningCages.h>
#include <schema/skinningCurves.h>
#include <usdsim/DiagnosticCapture.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSeeds.h"

// Turns one byte string into an in-memory stage holding a one-quad surface, a fur node and
// optional skinning prims, then drives MavoProcedural over it. A single Input cursor supplies the
// values in a fixed order, so adding, removing or moving a read changes what the later bytes of a
// stored input mean. Bytes left over become the forced-primvar text. Once update accepts the
// stage, the getters' arrays are compared with each other, and a mismatch or a NaN normal among
// finite points traps.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Reads values off the front of the input; past its end every read gives zero bytes.
struct Input {
    // Borrowed, not copied: the buffer must outlive the Input.
    const std::uint8_t* data;
    std::size_t size, at = 0;
    template <class T>
    T take() {
        // A value cut off by the end keeps the bytes it got and is zero in the rest: a float with
        // two bytes left takes both, leaving at equal to size. Going through a byte array also
        // avoids reading from an unaligned address.
        T v{};
        unsigned char bytes[sizeof(T)] = {};
        for (std::size_t k = 0; k < sizeof(T) && at < size; ++k) bytes[k] = data[at++];
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    // The limit is included: count(40) maps byte 200 to 200 % 41 = 36. It costs one byte, or none
    // once the input has run out, when it gives 0.
    std::size_t count(std::size_t limit) { return take<std::uint8_t>() % (limit + 1); }
};

// Authors one groom-pose array of n elements. The caller's in.count argument is evaluated before
// the body runs make, so the length byte comes ahead of the elements it governs.
template <class T, class Make>
void setPose(UsdPrim& prim, const char* name, const SdfValueTypeName& type, std::size_t n, Make make) {
    VtArray<T> a(n);
    for (std::size_t k = 0; k < n; ++k) a[k] = make();
    prim.CreateAttribute(TfToken(std::string("mavoFur:groomPose:") + name), type).Set(a);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    // Runs once per process, and before the first Define below, since the schema types come from
    // the plugin registered here.
    static const bool ready = [] {
        fuzzquiet::once();
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        return true;
    }();
    (void)ready;
    static usdsim::DiagnosticCapture* quiet = new usdsim::DiagnosticCapture(false);
    (void)quiet;
    // Covers errors raised from here on; there is no return before the Clear at the end, so a
    // refused pose passes through it too.
    TfErrorMark mark;
    Input in{data, size};
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurGeo geo = jentra::MavoUsdFurGeo::Define(stage, SdfPath("/Geo"));
    geo.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    geo.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
    geo.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    fur.CreateFurGeoRel().AddTarget(SdfPath("/Geo"));
    UsdPrim prim = fur.GetPrim();
    // Seven raw floats take bytes 0 to 27, so NaN, infinities and negative values all occur here.
    fur.CreateWidthAttr(VtValue(in.take<float>()));
    fur.CreateTipScaleAttr(VtValue(in.take<float>()));
    fur.CreateTipScaleOffsetAttr(VtValue(in.take<float>()));
    fur.CreateVertexRatioAttr(VtValue(in.take<float>()));
    fur.CreateDensityScaleAttr(VtValue(in.take<float>()));
    fur.CreateRootExtLengthAttr(VtValue(in.take<float>()));
    fur.CreateRootExtMinAngleAttr(VtValue(in.take<float>()));

    // Drawn before the Flags length although it is used after it. The other arrays draw their own
    // lengths, so arrays that disagree in size are a normal case.
    const std::size_t strands = in.count(40);
    setPose<unsigned char>(prim, "Flags", SdfValueTypeNames->UCharArray, in.count(40),
                           [&] { return in.take<std::uint8_t>(); });
    // Indices range from 0 to 255, while /Geo has a single face.
    setPose<unsigned int>(prim, "RootSubdF1Index", SdfValueTypeNames->UIntArray, strands,
                          [&] { return unsigned(in.take<std::uint8_t>()); });
    // Parameters stay within 0 to 1 (byte 51 gives 0.2), unlike the texture coordinates below,
    // which are raw floats.
    setPose<GfVec2f>(prim, "RootSubdF1Params", SdfValueTypeNames->Float2Array, in.count(40), [&] {
        return GfVec2f(in.take<std::uint8_t>() / 255.0f, in.take<std::uint8_t>() / 255.0f);
    });
    setPose<GfVec2f>(prim, "RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray, in.count(40),
                     [&] { return GfVec2f(in.take<float>(), in.take<float>()); });
    setPose<GfVec3f>(prim, "points", SdfValueTypeNames->Point3fArray, in.count(255),
                     [&] { return GfVec3f(in.take<float>(), in.take<float>(), in.take<float>()); });
    setPose<GfHalf>(prim, "WidthScale", SdfValueTypeNames->HalfArray, in.count(40),
                    [&] { return GfHalf(in.take<float>()); });
    setPose<int>(prim, "Extra", SdfValueTypeNames->IntArray, in.count(200), [&] { return in.take<int>(); });
    VtArray<int> zapped(in.count(20));
    for (int& z : zapped) z = in.take<int>();
    fur.CreateZappedStrandsAttr(VtValue(zapped));
    // A guide-curve skinning prim and a cage skinning prim from the input's packed arrays, when
    // they hold points (without them the groom is posed alone).
    {
        VtArray<GfVec3f> bind(in.count(24)), pose(in.count(24));
        const bool skinned = !bind.empty() || !pose.empty();
        // Without points, the prims go to a throwaway stage, so the same reads still happen and
        // the bytes after them keep their meaning.
        UsdStageRefPtr skinStage = skinned ? stage : UsdStage::CreateInMemory();
        UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(skinStage, SdfPath("/Guides"));
        jentra::MavoUsdSkinningCurves skin = jentra::MavoUsdSkinningCurves::Apply(curves.GetPrim());
        for (GfVec3f& q : bind)
            q = GfVec3f(in.take<std::uint8_t>() / 255.0f, in.take<std::uint8_t>() / 255.0f, 0.1f);
        for (GfVec3f& q : pose) q = GfVec3f(in.take<float>(), in.take<float>(), in.take<float>());
        VtArray<int> ids(in.count(4)), counts(in.count(4));
        // Signed bytes make negative ids and counts reachable: 0xFF becomes -1.
        for (int& v : ids) v = in.take<std::int8_t>();
        for (int& v : counts) v = in.take<std::int8_t>();
        curves.CreatePointsAttr(VtValue(pose));
        curves.CreateCurveVertexCountsAttr(VtValue(counts));
        skin.CreateBindPosePointsAttr(VtValue(bind));
        skin.CreateGuidePrimClumpIdsAttr(VtValue(ids));
        skin.CreateDegreeAttr(VtValue(int(in.take<std::int8_t>())));
        UsdGeomMesh cage = UsdGeomMesh::Define(skinStage, SdfPath("/Cage"));
        jentra::MavoUsdSkinningCages cageSkin = jentra::MavoUsdSkinningCages::Apply(cage.GetPrim());
        VtArray<int> faceCounts(in.count(4)), faceIndices(in.count(16)), guideFaces(in.count(3));
        for (int& v : faceCounts) v = in.take<std::int8_t>();
        for (int& v : faceIndices) v = in.take<std::int8_t>();
        for (int& v : guideFaces) v = in.take<std::int8_t>();
        // The cage shares pose, bind and ids with the curves; only its face arrays are its own.
        cage.CreatePointsAttr(VtValue(pose));
        cage.CreateFaceVertexCountsAttr(VtValue(faceCounts));
        cage.CreateFaceVertexIndicesAttr(VtValue(faceIndices));
        cageSkin.CreateBindPosePointsAttr(VtValue(bind));
        cageSkin.CreateGuidePrimClumpIdsAttr(VtValue(ids));
        cageSkin.CreateGuidePrimFaceCountsAttr(VtValue(guideFaces));
        if (skinned) fur.CreateSkinningNodesRel().SetTargets({SdfPath("/Guides"), SdfPath("/Cage")});
    }
    // The rest of the input is the forced-primvar text.
    const std::string text(reinterpret_cast<const char*>(data) + std::min(in.at, size),
                           size - std::min(in.at, size));
    // The attribute receives the whole remainder, embedded NULs included, while the direct parser
    // call below sees the text only up to the first NUL.
    prim.CreateAttribute(MavoPrimvarTokens->mavoForcePrimvars, SdfValueTypeNames->String).Set(text);
    (void)MavoPrimvars::GetPrimvarsFromString(text.c_str());

    MavoProcedural p(fur, MavoPrimvars::All);
    bool posed = false;
    // Everything was authored without a time, so the second pass repeats update on an object that
    // already holds a pose, with the same values.
    for (double t : {1.0, 2.0}) {
        if (!p.update(t)) break;
        posed = true;
        VtArray<int> counts;
        VtArray<GfVec3f> points, normals, pref;
        VtArray<float> widths;
        p.getCurveVertexCounts(counts);
        p.getVertexPositions(points);
        p.getVertexNormals(normals);
        p.getVertexWidths(widths);
        p.getVertexRefPose(pref);
        std::size_t total = 0;
        for (int c : counts) total += std::size_t(c);
        // Each per-vertex array must match the sum of the strand counts; the reference pose is
        // fetched but not compared.
        if (points.size() != total || normals.size() != total || widths.size() != total) __builtin_trap();
        // Only finite strands can promise finite normals.
        bool finitePoints = true;
        // The sum is finite only if all three coordinates are. Huge finite coordinates can
        // overflow it to infinity, which merely skips the normal check.
        for (const GfVec3f& q : points) finitePoints = finitePoints && std::isfinite(q[0] + q[1] + q[2]);
        if (finitePoints)
            for (const GfVec3f& v : normals)
                if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2])) __builtin_trap();
    }
    mark.Clear();
    // True as soon as the first update succeeds, even if the second is refused.
    return posed;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
