// Hydra's published values (dirty bits, tokens, interpolations), its topology and selection value
// types, and the render index handing out its render delegate.
#include <pxr/base/tf/errorMark.h>
#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/imaging/hd/changeTracker.h>
#include <pxr/imaging/hd/enums.h>
#include <pxr/imaging/hd/material.h>
#include <pxr/imaging/hd/meshTopology.h>
#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/imaging/hd/sceneDelegate.h>
#include <pxr/imaging/hd/selection.h>
#include <pxr/imaging/hd/tokens.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>

#include <memory>

// Pins down the constants and value types that code written against Hydra depends on. Tables pair
// dirty bits and tokens with the number or text they must have, and one loop per table compares
// them. Topologies, selections and material networks are then built by hand and read back, with
// attention to what counts as equal. The last test builds a render index around a local delegate
// and reads that delegate back through it, then checks the base class defaults and the refusal of
// a null delegate.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Hd's changeTracker.h, as published: every rprim dirty bit with its value.
TEST(HdTest, DirtyBitsHaveHdsValues) {
    // The name serves as the failure message, since a mismatch would otherwise show two bare
    // numbers.
    struct Bit {
        HdDirtyBits bit;
        uint32_t value;
        const char *name;
    };
    // The masks follow from the single bits. AllDirty is all 32 bits without Varying: 0xFFFFFFFF -
    // 0x2 = 0xFFFFFFFD. AllSceneDirtyBits fills bits 0 to 22, ending with DirtyVolumeField at
    // 0x400000, so NewRepr takes bit 23. The custom mask spans bits 24 to 30, from CustomBitsBegin
    // to CustomBitsEnd inclusive.
    const Bit bits[] = {
        {HdChangeTracker::Clean, 0x0, "Clean"},
        {HdChangeTracker::InitRepr, 0x1, "InitRepr"},
        {HdChangeTracker::Varying, 0x2, "Varying"},
        {HdChangeTracker::AllDirty, 0xFFFFFFFD, "AllDirty"},
        {HdChangeTracker::DirtyPrimID, 0x4, "DirtyPrimID"},
        {HdChangeTracker::DirtyExtent, 0x8, "DirtyExtent"},
        {HdChangeTracker::DirtyDisplayStyle, 0x10, "DirtyDisplayStyle"},
        {HdChangeTracker::DirtyPoints, 0x20, "DirtyPoints"},
        {HdChangeTracker::DirtyPrimvar, 0x40, "DirtyPrimvar"},
        {HdChangeTracker::DirtyMaterialId, 0x80, "DirtyMaterialId"},
        {HdChangeTracker::DirtyTopology, 0x100, "DirtyTopology"},
        {HdChangeTracker::DirtyTransform, 0x200, "DirtyTransform"},
        {HdChangeTracker::DirtyVisibility, 0x400, "DirtyVisibility"},
        {HdChangeTracker::DirtyNormals, 0x800, "DirtyNormals"},
        {HdChangeTracker::DirtyDoubleSided, 0x1000, "DirtyDoubleSided"},
        {HdChangeTracker::DirtyCullStyle, 0x2000, "DirtyCullStyle"},
        {HdChangeTracker::DirtySubdivTags, 0x4000, "DirtySubdivTags"},
        {HdChangeTracker::DirtyWidths, 0x8000, "DirtyWidths"},
        {HdChangeTracker::DirtyInstancer, 0x10000, "DirtyInstancer"},
        {HdChangeTracker::DirtyInstanceIndex, 0x20000, "DirtyInstanceIndex"},
        {HdChangeTracker::DirtyRepr, 0x40000, "DirtyRepr"},
        {HdChangeTracker::DirtyRenderTag, 0x80000, "DirtyRenderTag"},
        {HdChangeTracker::DirtyComputationPrimvarDesc, 0x100000, "DirtyComputationPrimvarDesc"},
        {HdChangeTracker::DirtyCategories, 0x200000, "DirtyCategories"},
        {HdChangeTracker::DirtyVolumeField, 0x400000, "DirtyVolumeField"},
        {HdChangeTracker::AllSceneDirtyBits, 0x7FFFFF, "AllSceneDirtyBits"},
        {HdChangeTracker::NewRepr, 0x800000, "NewRepr"},
        {HdChangeTracker::CustomBitsBegin, 0x1000000, "CustomBitsBegin"},
        {HdChangeTracker::CustomBitsEnd, 0x40000000, "CustomBitsEnd"},
        {HdChangeTracker::CustomBitsMask, 0x7F000000, "CustomBitsMask"},
    };
    for (const Bit &b : bits)
        EXPECT_EQ(b.bit, b.value) << b.name;
    // Checked at compile time, because the masks above rely on the width: a wider type would give
    // AllDirty another value.
    static_assert(sizeof(HdDirtyBits) == 4, "HdDirtyBits is 32 bits");
}

TEST(HdTest, TokensAndInterpolationsHaveHdsTexts) {
    // Holds a reference, not a copy, so the token must outlive the table; those used here are
    // members of static token sets.
    struct Token {
        const TfToken &token;
        const char *text;
    };
    const Token tokens[] = {
        {HdTokens->points, "points"},
        {HdTokens->normals, "normals"},
        {HdTokens->widths, "widths"},
        {HdTokens->displayColor, "displayColor"},
        {HdTokens->displayOpacity, "displayOpacity"},
        {HdTokens->transform, "transform"},
        {HdTokens->extent, "extent"},
        {HdTokens->velocities, "velocities"},
        {HdTokens->cubic, "cubic"},
        {HdTokens->linear, "linear"},
        {HdTokens->bezier, "bezier"},
        {HdTokens->nonperiodic, "nonperiodic"},
        {HdTokens->periodic, "periodic"},
        {HdTokens->segmented, "segmented"},
        {HdTokens->leftHanded, "leftHanded"},
        {HdTokens->rightHanded, "rightHanded"},
        {HdPrimTypeTokens->mesh, "mesh"},
        {HdPrimTypeTokens->basisCurves, "basisCurves"},
        {HdPrimTypeTokens->points, "points"},
        {HdPrimTypeTokens->volume, "volume"},
        {HdPrimTypeTokens->camera, "camera"},
        {HdPrimTypeTokens->material, "material"},
        {HdPrimTypeTokens->extComputation, "extComputation"},
        {HdInstancerTokens->instanceTransform, "instanceTransform"},
        {HdInstancerTokens->rotate, "rotate"},
        {HdInstancerTokens->scale, "scale"},
        {HdInstancerTokens->translate, "translate"},
        {HdPrimvarRoleTokens->none, ""},
        {HdPrimvarRoleTokens->color, "color"},
        {HdPrimvarRoleTokens->vector, "vector"},
        {HdPrimvarRoleTokens->normal, "normal"},
        {HdPrimvarRoleTokens->point, "point"},
        {HdPrimvarRoleTokens->textureCoordinate, "textureCoordinate"},
    };
    for (const Token &t : tokens)
        EXPECT_EQ(t.token.GetString(), t.text);
    // Matches the six roles listed at the end of the table, so a role added to the set without a
    // row there fails here.
    EXPECT_EQ(HdPrimvarRoleTokens->allTokens.size(), 6u);

    // Listed in the expected order, so the index is the expected value. HdInterpolationCount comes
    // last and therefore equals the number of real interpolations, 6.
    const int interpolations[] = {HdInterpolationConstant, HdInterpolationUniform, HdInterpolationVarying,
                                  HdInterpolationVertex, HdInterpolationFaceVarying, HdInterpolationInstance,
                                  HdInterpolationCount};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(interpolations[i], i);

    // A descriptor built without arguments is constant and has no role.
    const HdPrimvarDescriptor plain;
    EXPECT_EQ(plain.interpolation, HdInterpolationConstant);
    EXPECT_EQ(plain.role, HdPrimvarRoleTokens->none);
    const HdPrimvarDescriptor points(HdTokens->points, HdInterpolationVertex, HdPrimvarRoleTokens->point);
    // Name and interpolation are the same on both sides and only the role differs, so the role
    // must take part in equality. The next check builds equal tokens from plain text and must
    // match.
    EXPECT_NE(points, HdPrimvarDescriptor(HdTokens->points, HdInterpolationVertex));
    EXPECT_EQ(points, HdPrimvarDescriptor(TfToken("points"), HdInterpolationVertex, TfToken("point")));
}

TEST(HdTest, TopologiesHoldWhatTheyAreGiven) {
    // Two counts mean two curves. For nonperiodic cubic Bezier a curve starts with 4 vertices and
    // adds 3 per further segment, so 4 and 7 make one and two segments. The empty last array means
    // the curves have no indices.
    const HdBasisCurvesTopology curves(HdTokens->cubic, HdTokens->bezier, HdTokens->nonperiodic, VtIntArray{4, 7},
                                       VtIntArray());
    EXPECT_EQ(curves.GetNumCurves(), 2u);
    EXPECT_FALSE(curves.HasIndices());
    EXPECT_EQ(curves.GetCurveType(), HdTokens->cubic);
    EXPECT_EQ(curves.GetCurveBasis(), HdTokens->bezier);
    EXPECT_EQ(curves.GetCurveWrap(), HdTokens->nonperiodic);
    EXPECT_EQ(curves.GetCurveVertexCounts(), (VtIntArray{4, 7}));
    // Linear curves need no basis, hence the empty token. The one curve has 2 vertices, and two
    // indices pick them.
    const HdBasisCurvesTopology indexed(HdTokens->linear, TfToken(), HdTokens->periodic, VtIntArray{2},
                                        VtIntArray{3, 1});
    EXPECT_TRUE(indexed.HasIndices());
    EXPECT_NE(curves, indexed);
    EXPECT_EQ(curves, HdBasisCurvesTopology(curves));

    // A quad and a triangle need 4 + 3 = 7 vertex indices. The array after them lists hole faces,
    // here face 1, and the final number is the refine level.
    const HdMeshTopology mesh(TfToken("catmullClark"), HdTokens->rightHanded, VtIntArray{4, 3},
                              VtIntArray{0, 1, 2, 3, 2, 1, 4}, VtIntArray{1}, 2);
    EXPECT_EQ(mesh.GetNumFaces(), 2);
    EXPECT_EQ(mesh.GetHoleIndices(), VtIntArray{1});
    EXPECT_EQ(mesh.GetRefineLevel(), 2);
    EXPECT_EQ(mesh.GetFaceVertexIndices().size(), 7u);
    // The same mesh through the constructor that takes no holes; the trailing 2 is again the
    // refine level, so the holes are the only difference.
    EXPECT_NE(mesh, HdMeshTopology(TfToken("catmullClark"), HdTokens->rightHanded, VtIntArray{4, 3},
                                   VtIntArray{0, 1, 2, 3, 2, 1, 4}, 2))
        << "the holes count";
}

TEST(HdTest, SelectionsKeepPrimsAndInstancesPerMode) {
    HdSelectionSharedPtr sel = std::make_shared<HdSelection>();
    EXPECT_TRUE(sel->IsEmpty());
    // /B goes in before /A, yet the paths are expected sorted below, so callers get an order that
    // does not depend on insertion.
    sel->AddRprim(HdSelection::HighlightModeSelect, SdfPath("/B"));
    sel->AddInstance(HdSelection::HighlightModeSelect, SdfPath("/A"), VtIntArray{1, 3});
    // A second call for the same prim keeps one path but appends another index array: the state
    // below holds {1, 3} and {5}, not a merged {1, 3, 5}.
    sel->AddInstance(HdSelection::HighlightModeSelect, SdfPath("/A"), VtIntArray{5});
    sel->AddInstance(HdSelection::HighlightModeLocate, SdfPath("/C"));
    EXPECT_EQ(sel->GetSelectedPrimPaths(HdSelection::HighlightModeSelect), (SdfPathVector{SdfPath("/A"), SdfPath("/B")}));
    const HdSelection::PrimSelectionState *a = sel->GetPrimSelectionState(HdSelection::HighlightModeSelect, SdfPath("/A"));
    // The state is a pointer that is null when the prim is not selected in that mode, so this has
    // to stop the test before the fields are read.
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->fullySelected);
    EXPECT_EQ(a->instanceIndices, (std::vector<VtIntArray>{VtIntArray{1, 3}, VtIntArray{5}}));
    EXPECT_TRUE(sel->GetPrimSelectionState(HdSelection::HighlightModeLocate, SdfPath("/C"))->fullySelected)
        << "an instance without indices is every instance";
    // /A was added only in select mode; the modes are kept apart, so locate mode knows nothing of
    // it.
    EXPECT_FALSE(sel->GetPrimSelectionState(HdSelection::HighlightModeLocate, SdfPath("/A")));
    EXPECT_FALSE(sel->IsEmpty());

    HdMaterialNetworkMap map;
    // Networks are keyed by terminal name, and the terminals list separately names the node path
    // where the network ends.
    map.map[TfToken("surface")].nodes.push_back(HdMaterialNode{SdfPath("/M/S"), TfToken("UsdPreviewSurface"), {}});
    map.terminals.push_back(SdfPath("/M/S"));
    EXPECT_EQ(map.map.at(TfToken("surface")).nodes[0].identifier, TfToken("UsdPreviewSurface"));
}

// The overrides return values that differ from the base class defaults, so the test can tell that
// calls through the index reach this class.
class HdTestRenderDelegate : public HdRenderDelegate {
public:
    TfToken GetMaterialNetworkSelector() const override { return TfToken("ri"); }
    TfTokenVector GetShaderSourceTypes() const override { return {TfToken("OSL"), TfToken("RmanCpp")}; }
    bool IsPrimvarFilteringNeeded() const override { return true; }
};

// Adds nothing, so it shows the defaults of the base class. It can be instantiated only while
// HdRenderDelegate has no pure virtual methods.
class HdTestPlainDelegate : public HdRenderDelegate {};

TEST(HdTest, RenderIndexHandsOutItsDelegate) {
    // The index is given the addresses of the delegate and the driver. Both are declared before it
    // and so are destroyed after it.
    HdTestRenderDelegate delegate;
    HdDriver driver{TfToken("test"), VtValue(7)};
    // New returns an owning raw pointer, and the unique_ptr takes over its deletion.
    std::unique_ptr<HdRenderIndex> index(HdRenderIndex::New(&delegate, {&driver}));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetRenderDelegate(), &delegate);
    EXPECT_EQ(index->GetRenderDelegate()->GetMaterialNetworkSelector(), TfToken("ri"));
    EXPECT_TRUE(index->GetRenderDelegate()->IsPrimvarFilteringNeeded());
    // The drivers are compared as pointers, so the index must hand back the very address it was
    // given.
    EXPECT_EQ(index->GetDrivers(), HdDriverVector{&driver});

    HdTestPlainDelegate plain;
    EXPECT_TRUE(plain.GetMaterialNetworkSelector().IsEmpty());
    EXPECT_EQ(plain.GetMaterialRenderContexts(), TfTokenVector{TfToken()}) << "one empty context by default";
    EXPECT_TRUE(plain.GetShaderSourceTypes().empty());
    EXPECT_FALSE(plain.IsPrimvarFilteringNeeded());

    // The mark must exist before the call, since it sees only errors posted after it was set.
    // Clearing it drops the expected error, which would otherwise be reported when the mark goes
    // away.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(HdRenderIndex::New(nullptr, {}));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

}  // namespace
