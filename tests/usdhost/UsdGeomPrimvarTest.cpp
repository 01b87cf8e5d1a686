// Primvars: name rules, interpolation and element size as registered attribute metadata,
// indices and flattening (checked against numpy's indexing), listing and inheritance through
// UsdGeomPrimvarsAPI, and primvar metadata written to usda and read back.
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <gtest/gtest.h>
#include "mavotest/RequiredTools.h"
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

#include <random>
#include <sstream>

// Creates primvars on in-memory stages and checks their names, metadata, indices, flattening and
// lookup, with numpy as an independent reference for flattening. A primvar is an ordinary
// attribute in the "primvars:" namespace, with its indices in a sibling attribute ending in
// ":indices", and many expectations follow from that pairing. UsdGeomPrimvarsAPI creates and finds
// primvars on a prim, while UsdGeomPrimvar reads and writes one of them. Tests that provoke errors
// set a TfErrorMark first and clear it afterwards, so expected errors do not leak out.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Tokens;

// Returns full names, "primvars:" included, in the order given, so comparisons with the result
// check order as well as content.
std::vector<TfToken> namesOf(const std::vector<UsdGeomPrimvar> &primvars) {
    std::vector<TfToken> out;
    for (const UsdGeomPrimvar &p : primvars)
        out.push_back(p.GetName());
    return out;
}

TEST(UsdGeomPrimvarTest, NameRules) {
    struct Row {
        const char *name;
        bool valid;
        const char *stripped;
    };
    // Stripping and validity are separate: the prefix comes off invalid names too, and a name
    // without it is returned unchanged. "primvars:" has nothing left after the prefix, ":indices"
    // is reserved for the index attribute, and "primvarsX:" begins with the same letters but is
    // another namespace.
    const Row rows[] = {
        {"primvars:st", true, "st"},
        {"primvars:skel:jointWeights", true, "skel:jointWeights"},
        {"primvars:", false, ""},
        {"primvars:st:indices", false, "st:indices"},
        {"st", false, "st"},
        {"primvarsX:st", false, "primvarsX:st"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(UsdGeomPrimvar::IsValidPrimvarName(TfToken(r.name)), r.valid) << r.name;
        EXPECT_EQ(UsdGeomPrimvar::StripPrimvarsName(TfToken(r.name)), TfToken(r.stripped)) << r.name;
    }
    for (const char *i : {"constant", "uniform", "varying", "vertex", "faceVarying"})
        EXPECT_TRUE(UsdGeomPrimvar::IsValidInterpolation(TfToken(i))) << i;
    EXPECT_FALSE(UsdGeomPrimvar::IsValidInterpolation(TfToken("perVertex")));
    // This asks about the namespace alone and needs no prim or stage.
    EXPECT_TRUE(UsdGeomPrimvarsAPI::CanContainPropertyName(TfToken("primvars:a")));
    EXPECT_FALSE(UsdGeomPrimvarsAPI::CanContainPropertyName(TfToken("points")));
    // An API schema that works on whatever primvars a prim has declares no fixed attributes of its
    // own.
    EXPECT_TRUE(UsdGeomPrimvarsAPI::GetSchemaAttributeNames().empty());
}

TEST(UsdGeomPrimvarTest, InterpolationAndElementSizeAreAttributeMetadata) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/M"));
    const UsdGeomPrimvarsAPI api(mesh);
    // The short name gets the "primvars:" prefix added. With no interpolation or element size
    // passed, nothing is authored for them and the getters answer constant and 1.
    UsdGeomPrimvar plain = api.CreatePrimvar(TfToken("tag"), SdfValueTypeNames->Token);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.GetName(), TfToken("primvars:tag"));
    EXPECT_FALSE(plain.GetAttr().IsCustom());
    EXPECT_EQ(plain.GetInterpolation(), UsdGeomTokens->constant);
    EXPECT_EQ(plain.GetElementSize(), 1);
    EXPECT_FALSE(plain.HasAuthoredInterpolation());
    EXPECT_FALSE(plain.HasAuthoredElementSize());
    EXPECT_EQ(plain.GetUnauthoredValuesIndex(), -1);

    // This name already has the prefix, which is not added twice. The inner "uv:" stays part of
    // the primvar's name.
    UsdGeomPrimvar st =
        api.CreatePrimvar(TfToken("primvars:uv:main"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->faceVarying, 2);
    ASSERT_TRUE(st);
    EXPECT_EQ(st.GetPrimvarName(), TfToken("uv:main"));
    EXPECT_TRUE(st.NameContainsNamespaces());
    // The base name is the last piece after a colon and the namespace is everything before it, so
    // "primvars:uv:main" splits into "primvars:uv" and "main".
    EXPECT_EQ(st.GetBaseName(), TfToken("main"));
    EXPECT_EQ(st.GetNamespace(), TfToken("primvars:uv"));
    EXPECT_EQ(st.GetInterpolation(), UsdGeomTokens->faceVarying);
    EXPECT_EQ(st.GetElementSize(), 2);
    TfToken authored;
    // Reads the field by its plain name to show that the interpolation is stored as metadata on
    // the attribute and not in the primvar object.
    ASSERT_TRUE(st.GetAttr().GetMetadata(TfToken("interpolation"), &authored));
    EXPECT_EQ(authored, UsdGeomTokens->faceVarying);
    TfToken name, interpolation;
    SdfValueTypeName type;
    int size = 0;
    st.GetDeclarationInfo(&name, &type, &interpolation, &size);
    EXPECT_EQ(name, TfToken("uv:main"));
    EXPECT_EQ(type, SdfValueTypeNames->TexCoord2fArray);
    EXPECT_EQ(interpolation, UsdGeomTokens->faceVarying);
    EXPECT_EQ(size, 2);

    // A mark sees errors raised after it was made, so it must come before the refused calls for
    // IsClean to return false at the end.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(st.SetInterpolation(TfToken("perVertex")));
    // The smallest element size is 1. As with the unknown interpolation above, a refused setter
    // leaves the earlier authored value in place.
    EXPECT_FALSE(st.SetElementSize(0));
    EXPECT_EQ(st.GetInterpolation(), UsdGeomTokens->faceVarying) << "kept";
    EXPECT_EQ(st.GetElementSize(), 2) << "kept";
    // A refused creation returns an invalid primvar, which tests false. Here the name has the
    // reserved ending, and in the next call the interpolation is unknown.
    EXPECT_FALSE(api.CreatePrimvar(TfToken("st:indices"), SdfValueTypeNames->IntArray));
    EXPECT_FALSE(api.CreatePrimvar(TfToken("x"), SdfValueTypeNames->Float, TfToken("perVertex")));
    EXPECT_FALSE(UsdGeomPrimvar(mesh.GetPointsAttr())) << "not in the primvars namespace";
    EXPECT_FALSE(mark.IsClean());
    // Errors left when the last mark goes away would be reported, so the expected ones are dropped
    // here.
    mark.Clear();
}

// Random authored arrays, element sizes and indices, flattened here and by numpy's
// values.reshape(-1, n)[indices].ravel().
TEST(UsdGeomPrimvarTest, FlatteningMatchesNumpyIndexing) {
    // The expected numbers come from a script run by the system Python, so the comparison cannot
    // be made without that program.
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomPrimvarsAPI api(stage->DefinePrim(SdfPath("/P")));
    // The fixed seed makes every run generate the same cases, so a failure can be repeated.
    std::mt19937 rng(5);
    std::ostringstream input;
    std::vector<VtFloatArray> ours;
    for (int c = 0; c < 12; ++c) {
        // Cycles through element sizes 1, 2 and 3, four cases of each.
        const int n = 1 + c % 3;
        const int elements = 1 + static_cast<int>(rng() % 9);
        // The length is a multiple of n, as the reshape in the script requires: 5 elements of size
        // 3 make 15 floats.
        VtFloatArray values(static_cast<size_t>(elements * n));
        // Multiples of 1/8 are exact in binary, and the largest, 999 / 8 = 124.875, fits the
        // stream's default six significant digits. The text sent to Python therefore loses
        // nothing.
        for (float &v : values)
            v = static_cast<float>(rng() % 1000) / 8.0f;
        // Indices count elements, not floats, so the modulo uses elements and keeps each one in
        // range. There can be more indices than elements, which makes repeats common.
        VtIntArray indices(1 + rng() % 20);
        for (int &i : indices)
            i = static_cast<int>(rng() % static_cast<unsigned>(elements));
        UsdGeomPrimvar p = api.CreatePrimvar(TfToken("v" + std::to_string(c)), SdfValueTypeNames->FloatArray,
                                             UsdGeomTokens->vertex, n);
        ASSERT_TRUE(p.Set(values));
        ASSERT_TRUE(p.SetIndices(indices));
        EXPECT_TRUE(p.IsIndexed());
        VtFloatArray flat;
        // Each index copies a run of n floats. With n = 2, values [a, b, c, d] and indices [1, 0]
        // the result is [c, d, a, b].
        ASSERT_TRUE(p.ComputeFlattened(&flat));
        ours.push_back(flat);
        // Each case takes two input lines: the element size followed by the values, then the
        // indices. The script reads lines in pairs, so both formats must change together.
        input << n;
        for (float v : values)
            input << ' ' << v;
        input << '\n';
        for (size_t k = 0; k < indices.size(); ++k)
            input << (k ? " " : "") << indices[k];
        input << '\n';
    }
    // The input ends with a newline, so split leaves an empty last piece and the loop stops at
    // len(lines) - 1. Output rows come in input order, which lets row c be compared with ours[c].
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "for k in range(0, len(lines) - 1, 2):\n"
        "    head = lines[k].split()\n"
        "    n = int(head[0]); values = np.array([float(x) for x in head[1:]])\n"
        "    idx = np.array([int(x) for x in lines[k + 1].split()])\n"
        "    print(' '.join(repr(float(x)) for x in values.reshape(-1, n)[idx].ravel()))\n",
        {}, input.str());
    // Row counts and then row lengths are asserted before indexing, so short output from the
    // script ends the test instead of reading past the end.
    ASSERT_EQ(rows.size(), ours.size());
    for (size_t c = 0; c < ours.size(); ++c) {
        ASSERT_EQ(rows[c].size(), ours[c].size()) << c;
        for (size_t k = 0; k < ours[c].size(); ++k)
            EXPECT_EQ(static_cast<double>(ours[c][k]), rows[c][k]) << c << " " << k;
    }
}

TEST(UsdGeomPrimvarTest, FlatteningRefusesOutOfRangeIndicesAndPassesUnindexedValues) {
    // Holds an int, a type that flattening this input cannot produce, to show that a refused call
    // leaves the output alone.
    VtValue out(7);
    std::string err;
    const VtValue authored(VtVec3fArray{GfVec3f(1), GfVec3f(2)});
    // With two values the valid indices are 0 and 1, so 2 and -1 are refused. The message gives
    // their positions in the index array, 1 and 2, not the indices themselves.
    EXPECT_FALSE(UsdGeomPrimvar::ComputeFlattened(&out, authored, VtIntArray{0, 2, -1, 1}, &err));
    EXPECT_EQ(out, VtValue(7)) << "left alone";
    EXPECT_NE(err.find("Found 2 invalid indices (at positions 1, 2)"), std::string::npos) << err;
    ASSERT_TRUE(UsdGeomPrimvar::ComputeFlattened(&out, authored, VtIntArray{1, 1, 0}, &err));
    EXPECT_EQ(out, VtValue(VtVec3fArray{GfVec3f(2), GfVec3f(2), GfVec3f(1)}));
    EXPECT_FALSE(UsdGeomPrimvar::ComputeFlattened(&out, VtValue(3.0f), VtIntArray{0}, &err)) << "not an array";
    EXPECT_NE(err.find("Cannot flatten"), std::string::npos) << err;

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomPrimvarsAPI api(stage->DefinePrim(SdfPath("/P")));
    UsdGeomPrimvar p = api.CreatePrimvar(TfToken("c"), SdfValueTypeNames->Color3fArray, UsdGeomTokens->uniform);
    // Color3f is a role on top of a float3, so the attribute accepts a plain VtVec3fArray.
    ASSERT_TRUE(p.Set(VtVec3fArray{GfVec3f(0.5f), GfVec3f(1)}));
    VtVec3fArray flat;
    ASSERT_TRUE(p.ComputeFlattened(&flat));
    EXPECT_EQ(flat, (VtVec3fArray{GfVec3f(0.5f), GfVec3f(1)})) << "unindexed: the value itself";
    EXPECT_FALSE(p.IsIndexed());
    // Index 0 is valid and 5 is past the two values. One bad index is enough to refuse the whole
    // result, and flat keeps what the earlier call put there.
    ASSERT_TRUE(p.SetIndices(VtIntArray{0, 5}));
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(p.ComputeFlattened(&flat));
    EXPECT_EQ(flat, (VtVec3fArray{GfVec3f(0.5f), GfVec3f(1)})) << "left alone";
    mark.Clear();
    VtVec2fArray wrongType;
    // Replaces the bad indices with a valid one, so the refusal that follows can come from the
    // output type alone.
    ASSERT_TRUE(p.SetIndices(VtIntArray{1}));
    EXPECT_FALSE(p.ComputeFlattened(&wrongType)) << "the value is not a float2 array";
}

TEST(UsdGeomPrimvarTest, SampleTimesUniteTheValueAndTheIndices) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomPrimvarsAPI api(stage->DefinePrim(SdfPath("/P")));
    UsdGeomPrimvar p = api.CreatePrimvar(TfToken("w"), SdfValueTypeNames->FloatArray, UsdGeomTokens->varying);
    ASSERT_TRUE(p.Set(VtFloatArray{1, 2}, UsdTimeCode(1)));
    ASSERT_TRUE(p.Set(VtFloatArray{3, 4}, UsdTimeCode(5)));
    // The value's own two samples are enough for this answer, since no indices are authored yet.
    EXPECT_TRUE(p.ValueMightBeTimeVarying());
    ASSERT_TRUE(p.SetIndices(VtIntArray{0}, UsdTimeCode(3)));
    ASSERT_TRUE(p.SetIndices(VtIntArray{1}, UsdTimeCode(5)));
    std::vector<double> times;
    ASSERT_TRUE(p.GetTimeSamples(&times));
    // Time 5 occurs in both attributes but is listed once, and the merged times are sorted.
    EXPECT_EQ(times, (std::vector<double>{1, 3, 5}));
    // The interval is closed at both ends, so the sample at 5 is kept while the one at 1 falls
    // outside.
    ASSERT_TRUE(p.GetTimeSamplesInInterval(GfInterval(2, 5), &times));
    EXPECT_EQ(times, (std::vector<double>{3, 5}));
    VtFloatArray flat;
    // At 5 both attributes have a sample: values [3, 4] with indices [1] give [4].
    ASSERT_TRUE(p.ComputeFlattened(&flat, UsdTimeCode(5)));
    EXPECT_EQ(flat, VtFloatArray{4});
    ASSERT_TRUE(p.ComputeFlattened(&flat, UsdTimeCode(3)));
    EXPECT_EQ(flat, VtFloatArray{2}) << "the values blend to [2, 3] at 3, where the indices are [0]";
}

TEST(UsdGeomPrimvarTest, PrimvarsApiListsFindsRemovesAndInherits) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Root/M"));
    const UsdGeomPrimvarsAPI api(mesh);
    EXPECT_EQ(namesOf(api.GetPrimvars()), Tokens({"primvars:displayColor", "primvars:displayOpacity"}))
        << "Gprim's built-in primvars";
    EXPECT_TRUE(api.GetAuthoredPrimvars().empty());
    EXPECT_TRUE(api.GetPrimvarsWithValues().empty()) << "no fallbacks";
    UsdGeomPrimvar st = api.CreatePrimvar(TfToken("st"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->vertex);
    // The indices may be set before any value. This creates the sibling attribute
    // "primvars:st:indices", which the listings below must leave out.
    ASSERT_TRUE(st.SetIndices(VtIntArray{0}));
    // Declared without a value, which separates the authored primvars from those with authored
    // values in the lists that follow.
    api.CreatePrimvar(TfToken("empty"), SdfValueTypeNames->Float);
    ASSERT_TRUE(st.Set(VtVec2fArray{GfVec2f(0, 1)}));
    // The names come sorted and not in creation order: "empty" was made after "st" but is listed
    // first.
    EXPECT_EQ(namesOf(api.GetAuthoredPrimvars()), Tokens({"primvars:empty", "primvars:st"})) << "no :indices";
    EXPECT_EQ(namesOf(api.GetPrimvarsWithAuthoredValues()), Tokens({"primvars:st"}));
    EXPECT_TRUE(api.HasPrimvar(TfToken("st")));
    EXPECT_TRUE(api.HasPrimvar(TfToken("primvars:st")));
    EXPECT_FALSE(api.HasPrimvar(TfToken("st:indices")));
    EXPECT_EQ(api.GetPrimvar(TfToken("st")), st);

    // Defining /Root/M also created /Root, so there is already a prim here to hold primvars.
    UsdGeomPrimvarsAPI rootApi(stage->GetPrimAtPath(SdfPath("/Root")));
    ASSERT_TRUE(rootApi.CreatePrimvar(TfToken("look"), SdfValueTypeNames->Token).Set(TfToken("wet")));
    ASSERT_TRUE(rootApi.CreatePrimvar(TfToken("st"), SdfValueTypeNames->Float).Set(1.0f));
    ASSERT_TRUE(rootApi.CreatePrimvar(TfToken("perFace"), SdfValueTypeNames->FloatArray, UsdGeomTokens->uniform)
                    .Set(VtFloatArray{1}));
    // The mesh's own vertex "st" stops the root's constant one; "perFace" is not constant.
    const std::vector<UsdGeomPrimvar> inherited = api.FindInheritablePrimvars();
    EXPECT_EQ(namesOf(inherited), Tokens({"primvars:look"}));
    ASSERT_EQ(inherited.size(), 1u);
    // An inherited primvar still refers to the ancestor's attribute. Nothing is copied to the
    // mesh, so writing through it would change /Root.
    EXPECT_EQ(inherited[0].GetAttr().GetPrim().GetPath(), SdfPath("/Root"));

    UsdGeomPrimvarsAPI meshApi(mesh);
    EXPECT_TRUE(meshApi.RemovePrimvar(TfToken("st")));
    EXPECT_FALSE(meshApi.HasPrimvar(TfToken("st")));
    EXPECT_FALSE(mesh.GetPrim().GetAttribute(TfToken("primvars:st:indices"))) << "indices removed too";
    EXPECT_FALSE(meshApi.RemovePrimvar(TfToken("st"))) << "already gone";
}

TEST(UsdGeomPrimvarTest, PrimvarMetadataRoundTripsThroughUsda) {
    mavotest::TempDir dir;
    const std::string file = dir.file("primvars.usda");
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const UsdGeomPrimvarsAPI api(UsdGeomMesh::Define(stage, SdfPath("/M")));
        // With element size 4 the eight floats below form two elements, [0.25, 0.75, 0, 0] and [1,
        // 0, 0, 0].
        UsdGeomPrimvar w = api.CreatePrimvar(TfToken("weights"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex, 4);
        ASSERT_TRUE(w.Set(VtFloatArray{0.25f, 0.75f, 0, 0, 1, 0, 0, 0}));
        ASSERT_TRUE(w.SetIndices(VtIntArray{1, 0, 1}));
        // Differs from the -1 returned when nothing is authored, so reading 0 back shows that the
        // file stored it.
        ASSERT_TRUE(w.SetUnauthoredValuesIndex(0));
        // Saves before the scope releases the stage, so that the later Open reads the usda text.
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const UsdGeomPrimvar w = UsdGeomPrimvarsAPI(stage->GetPrimAtPath(SdfPath("/M"))).GetPrimvar(TfToken("weights"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w.GetInterpolation(), UsdGeomTokens->vertex);
    EXPECT_EQ(w.GetElementSize(), 4);
    EXPECT_EQ(w.GetUnauthoredValuesIndex(), 0);
    VtFloatArray flat;
    ASSERT_TRUE(w.ComputeFlattened(&flat));
    // Indices [1, 0, 1] pick the second, first and second element, giving 3 * 4 = 12 floats. A
    // lost element size would give three single floats instead.
    EXPECT_EQ(flat, (VtFloatArray{1, 0, 0, 0, 0.25f, 0.75f, 0, 0, 1, 0, 0, 0}));
}

// Fields a plug-in declares read as values of their declared type; others stay refused.
TEST(UsdGeomPrimvarTest, PluginDeclaredMetadataReadsWithItsType) {
    struct Row {
        const char *meta;
        bool accepted;
    };
    // The accepted rows match each field's declared type. The refused ones have a number for a
    // token, a string for an int, and a field that no one declares.
    const Row rows[] = {
        {"interpolation = \"vertex\"", true},
        {"elementSize = 3", true},
        {"interpolation = 3", false},
        {"elementSize = \"three\"", false},
        {"noSuchField = 1", false},
    };
    for (const Row &r : rows) {
        const std::string text = std::string("#usda 1.0\ndef \"A\"\n{\n    float[] primvars:a = [1] (\n        ") +
                                 r.meta + "\n    )\n}\n";
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // Each row gets a new layer, so nothing from an earlier import can affect the result.
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        EXPECT_EQ(layer->ImportFromString(text), r.accepted) << r.meta;
        mark.Clear();
    }
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(layer->ImportFromString(
        "#usda 1.0\ndef \"A\"\n{\n    float[] primvars:a = [1] (\n        elementSize = 3\n    )\n}\n"));
    // VtValue equality also compares the held type, so this shows an int 3 and not a double or a
    // string. It is read from the layer with no stage involved.
    EXPECT_EQ(layer->GetField(SdfPath("/A.primvars:a"), TfToken("elementSize")), VtValue(3));
}

}  // namespace
