// Layer identifiers with file-format arguments, layers opened under distinct arguments, the
// subLayers metadata, attribute connections in usda text, and value type names for values.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

// Exercises layer identity and several parts of the usda text format. Format arguments are encoded
// into a layer's identifier, split out again, and used with the file path to tell open layers
// apart. Sublayers and attribute connections are set through the API, written as text and parsed
// back, and must come out equal. Malformed identifiers and text run through case tables, where the
// first posted error has to contain a given phrase.
PXR_NAMESPACE_USING_DIRECTIVE
using usdsim::Paths;

namespace {

using Args = SdfLayer::FileFormatArguments;

TEST(SdfLayerArgumentsTest, IdentifiersCarryArgumentsAndSplitBack) {
    EXPECT_EQ(SdfLayer::CreateIdentifier("a/b.usda", Args()), "a/b.usda");
    // The arguments are kept in a map sorted by key, so zeta given first still comes out after
    // alpha. Equal argument sets therefore give equal identifiers, whatever order the caller wrote
    // them in.
    const std::string id = SdfLayer::CreateIdentifier("a/b.usda", Args{{"zeta", "1"}, {"alpha", "x y"}});
    EXPECT_EQ(id, "a/b.usda:SDF_FORMAT_ARGS:alpha=x y&zeta=1") << "arguments in key order";
    std::string path;
    Args args;
    ASSERT_TRUE(SdfLayer::SplitIdentifier(id, &path, &args));
    EXPECT_EQ(path, "a/b.usda");
    EXPECT_EQ(args, (Args{{"alpha", "x y"}, {"zeta", "1"}}));
    // path and args still hold the previous result here, so this also proves that splitting a
    // plain identifier clears old arguments instead of adding to them.
    ASSERT_TRUE(SdfLayer::SplitIdentifier("plain.usda", &path, &args));
    EXPECT_EQ(path, "plain.usda");
    EXPECT_TRUE(args.empty());
    ASSERT_TRUE(SdfLayer::SplitIdentifier("p.usda:SDF_FORMAT_ARGS:k=", &path, &args));
    EXPECT_EQ(args, (Args{{"k", ""}})) << "an empty value is a value";
}

TEST(SdfLayerArgumentsTest, MalformedArgumentListsAreRefusedWithAnError) {
    // One well-formed argument with a very long value, so only the length limit can refuse it.
    const std::string tooLong = "p.usda:SDF_FORMAT_ARGS:k=" + std::string(70000, 'v');
    std::string many = "p.usda:SDF_FORMAT_ARGS:";
    // Builds k0=1&k1=1 and so on up to k299=1. The keys are distinct and the whole string is only
    // about 2,000 characters, so the refusal comes from the argument count and not from a
    // duplicate or the length.
    for (int i = 0; i < 300; ++i)
        many += (i ? "&k" : "k") + std::to_string(i) + "=1";
    struct Case {
        std::string identifier;
        const char *expect;
    };
    // An empty piece counts as a malformed argument wherever it stands: after the marker, between
    // two ampersands, or after a trailing one. A key must not be empty, although a value may be.
    const Case cases[] = {
        {"p.usda:SDF_FORMAT_ARGS:", "Malformed file format argument ''"},
        {"p.usda:SDF_FORMAT_ARGS:a=1&&b=2", "Malformed file format argument ''"},
        {"p.usda:SDF_FORMAT_ARGS:a=1&", "Malformed"},
        {"p.usda:SDF_FORMAT_ARGS:novalue", "Malformed file format argument 'novalue'"},
        {"p.usda:SDF_FORMAT_ARGS:=1", "Malformed file format argument '=1'"},
        {"p.usda:SDF_FORMAT_ARGS:a=1&a=2", "'a' is given twice"},
        {tooLong, "longer than"},
        {many, "more than 256"},
    };
    for (const Case &c : cases) {
        // Cut to 60 characters so that a failure in the 70,000-character case does not flood the
        // test output.
        SCOPED_TRACE(c.identifier.substr(0, 60));
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // A sentinel: a refused split must leave the output string alone. The null third argument
        // shows that a caller may skip the arguments.
        std::string path = "untouched";
        EXPECT_FALSE(SdfLayer::SplitIdentifier(c.identifier, &path, nullptr));
        EXPECT_EQ(path, "untouched");
        EXPECT_FALSE(SdfLayer::FindOrOpen(c.identifier)) << "opening refuses it too";
        // ASSERT rather than EXPECT, because the next line dereferences mark.begin(), which needs
        // at least one error. The first error is the one from SplitIdentifier, posted before
        // FindOrOpen ran.
        ASSERT_FALSE(mark.IsClean());
        EXPECT_NE(mark.begin()->GetCommentary().find(c.expect), std::string::npos) << mark.begin()->GetCommentary();
        mark.Clear();
    }
}

TEST(SdfLayerArgumentsTest, OneLayerPerFileAndArgumentSet) {
    mavotest::TempDir dir;
    const std::string file = dir.file("debris.usda");
    SdfLayerRefPtr created = SdfLayer::CreateNew(file, Args{{"seed", "1"}});
    ASSERT_TRUE(created);
    // The arguments are part of the identifier but not of the real path, so several layers can
    // share one file on disk.
    EXPECT_EQ(created->GetIdentifier(), file + ":SDF_FORMAT_ARGS:seed=1");
    EXPECT_EQ(created->GetRealPath(), file);
    EXPECT_EQ(created->GetFileFormatArguments(), (Args{{"seed", "1"}}));
    SdfJustCreatePrimInLayer(created, SdfPath("/Debris"));
    // The later opens under other arguments read the file from disk, so /Debris has to be saved
    // before them.
    ASSERT_TRUE(created->Save());

    EXPECT_EQ(SdfLayer::FindOrOpen(file, Args{{"seed", "1"}}), created);
    EXPECT_EQ(SdfLayer::FindOrOpen(file + ":SDF_FORMAT_ARGS:seed=1"), created) << "arguments in the identifier";
    EXPECT_EQ(SdfLayer::Find(file, Args{{"seed", "1"}}), SdfLayerHandle(created));
    // Find looks only among open layers and matches the arguments too, so the layer with seed=1
    // does not answer for the bare path.
    EXPECT_FALSE(SdfLayer::Find(file)) << "no layer of the file without arguments is open";

    SdfLayerRefPtr plain = SdfLayer::FindOrOpen(file);
    // The identifier says seed=9 and the argument map says seed=2. The map takes precedence, and
    // the layer is known as seed=2 from then on.
    SdfLayerRefPtr seed2 = SdfLayer::FindOrOpen(file + ":SDF_FORMAT_ARGS:seed=9", Args{{"seed", "2"}});
    ASSERT_TRUE(plain);
    ASSERT_TRUE(seed2);
    EXPECT_NE(plain, created);
    EXPECT_NE(seed2, created);
    EXPECT_NE(seed2, plain);
    EXPECT_EQ(seed2->GetFileFormatArguments(), (Args{{"seed", "2"}})) << "the given arguments win";
    EXPECT_TRUE(plain->GetFileFormatArguments().empty());
    EXPECT_EQ(plain->GetIdentifier(), file);
    EXPECT_TRUE(seed2->HasSpec(SdfPath("/Debris"))) << "each reads the file";

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // seed2 is still held above, so its identifier is taken and CreateNew must refuse instead of
    // replacing an open layer.
    EXPECT_FALSE(SdfLayer::CreateNew(file, Args{{"seed", "2"}})) << "that identifier is open";
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

TEST(SdfLayerArgumentsTest, SubLayersAreStoredWrittenAndReadBack) {
    mavotest::TempDir dir;
    SdfLayerRefPtr layer = SdfLayer::CreateNew(dir.file("stack.usda"));
    ASSERT_TRUE(layer);
    // The list goes from session, root to first, session, root by the insert at 0, then last is
    // appended because no index is given. Removing index 2 takes out root and leaves first,
    // session, last.
    layer->SetSubLayerPaths({"session.usda", "root.usda"});
    layer->InsertSubLayerPath("first.usda", 0);
    layer->InsertSubLayerPath("last.usda");
    EXPECT_EQ(layer->GetNumSubLayerPaths(), 4u);
    layer->RemoveSubLayerPath(2);
    const std::vector<std::string> expected{"first.usda", "session.usda", "last.usda"};
    EXPECT_EQ(layer->GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers),
              expected);
    {
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // With three entries the valid indices for removal are 0 to 2, so 3 is just past the end.
        // Neither refused call may change the list.
        layer->RemoveSubLayerPath(3);
        layer->InsertSubLayerPath("x.usda", 5);
        EXPECT_FALSE(mark.IsClean()) << "indices out of range are coding errors";
        mark.Clear();
        EXPECT_EQ(layer->GetNumSubLayerPaths(), 3u);
    }
    SdfJustCreatePrimInLayer(layer, SdfPath("/World"));
    ASSERT_TRUE(layer->Save());
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    // One asset path per line, with commas between entries but none after the last.
    EXPECT_NE(text.find("    subLayers = [\n        @first.usda@,\n        @session.usda@,\n        @last.usda@\n    ]\n"),
              std::string::npos)
        << text;
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(text));
    EXPECT_EQ(back->GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers),
              expected);
    // An empty list removes the field altogether, so the layer no longer has a subLayers opinion.
    layer->SetSubLayerPaths({});
    EXPECT_FALSE(layer->HasField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers));
}

TEST(SdfLayerArgumentsTest, ConnectionsRoundTripInEveryListForm) {
    mavotest::TempDir dir;
    SdfLayerRefPtr layer = SdfLayer::CreateNew(dir.file("material.usda"));
    ASSERT_TRUE(layer);
    // Three attributes cover the three forms a connection list can take: an explicit list, list
    // edits, and an explicit empty list.
    const SdfPath explicitAttr("/Mat/Surface.inputs:diffuseColor");
    const SdfPath editedAttr("/Mat/Surface.inputs:roughness");
    const SdfPath noneAttr("/Mat.outputs:surface");
    SdfJustCreatePrimAttributeInLayer(layer, explicitAttr, SdfValueTypeNames->Color3f);
    SdfJustCreatePrimAttributeInLayer(layer, editedAttr, SdfValueTypeNames->Float);
    SdfJustCreatePrimAttributeInLayer(layer, noneAttr, SdfValueTypeNames->Token);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Mat/Tex.outputs:rgb"), SdfValueTypeNames->Color3f);
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Mat/Tex.outputs:r"), SdfValueTypeNames->Float);
    layer->SetField(explicitAttr, SdfFieldKeys->ConnectionPaths,
                    SdfPathListOp::CreateExplicit(Paths({"/Mat/Tex.outputs:rgb"})));
    // A default value next to connections: both are stored on the same attribute, and neither may
    // displace the other in the text.
    layer->SetField(editedAttr, SdfFieldKeys->Default, 0.5f);
    SdfPathListOp edits;
    edits.SetPrependedItems(Paths({"/Mat/Tex.outputs:r"}));
    // The deleted sources are not authored in this layer. A delete edit just names paths, so they
    // must survive the round trip all the same.
    edits.SetDeletedItems(Paths({"/Mat/Old.outputs:r", "/Mat/Older.outputs:r"}));
    layer->SetField(editedAttr, SdfFieldKeys->ConnectionPaths, edits);
    // An explicit empty list means "no connections" and differs from having no field. It is
    // written as None so that reading it back restores the same list op.
    layer->SetField(noneAttr, SdfFieldKeys->ConnectionPaths, SdfPathListOp::CreateExplicit());
    ASSERT_TRUE(layer->Save());

    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    // The declaration gets its own line and the connection follows on a second one. A single
    // explicit source is written without brackets.
    EXPECT_NE(text.find("        color3f inputs:diffuseColor\n        color3f inputs:diffuseColor.connect = "
                        "</Mat/Tex.outputs:rgb>\n"),
              std::string::npos)
        << text;
    // List edits keep their brackets even with one item, as in the prepend line, and the delete
    // line comes before the prepend line.
    EXPECT_NE(text.find("        delete float inputs:roughness.connect = [</Mat/Old.outputs:r>, </Mat/Older.outputs:r>]\n"
                        "        prepend float inputs:roughness.connect = [</Mat/Tex.outputs:r>]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    token outputs:surface.connect = None\n"), std::string::npos) << text;

    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(text));
    for (const SdfPath &p : {explicitAttr, editedAttr, noneAttr})
        EXPECT_EQ(back->GetField(p, SdfFieldKeys->ConnectionPaths), layer->GetField(p, SdfFieldKeys->ConnectionPaths))
            << p;
    EXPECT_EQ(back->GetField(editedAttr, SdfFieldKeys->Default), VtValue(0.5f));

    // Relative sources are anchored at the attribute's prim, as relationship targets are.
    SdfLayerRefPtr relative = SdfLayer::CreateAnonymous();
    // From the prim /Mat/S, <../T.outputs:x> climbs to /Mat and gives /Mat/T.outputs:x, while <.c>
    // names a property of the prim itself, /Mat/S.c. The source c is declared only after its use,
    // and T not at all, so sources need not exist when they are parsed.
    ASSERT_TRUE(relative->ImportFromString("#usda 1.0\ndef \"Mat\" {\n  def \"S\" {\n"
                                           "    float a.connect = <../T.outputs:x>\n"
                                           "    append float b.connect = [<.c>, </Mat/T.outputs:y>]\n"
                                           "    float c\n  }\n}\n"));
    EXPECT_EQ(relative->GetFieldAs<SdfPathListOp>(SdfPath("/Mat/S.a"), SdfFieldKeys->ConnectionPaths),
              SdfPathListOp::CreateExplicit(Paths({"/Mat/T.outputs:x"})));
    EXPECT_EQ(relative->GetFieldAs<SdfPathListOp>(SdfPath("/Mat/S.b"), SdfFieldKeys->ConnectionPaths)
                  .GetAppendedItems(),
              Paths({"/Mat/S.c", "/Mat/T.outputs:y"}));
}

// Reading refused text must fail with a runtime error containing `expect`.
TEST(SdfLayerArgumentsTest, MalformedConnectionsAndSubLayersAreRefused) {
    struct Case {
        const char *text, *expect;
    };
    // The connection cases cover the kind of path, its syntax, and the list rules: None cannot be
    // combined with an edit keyword, and an explicit list may be given only once. The sublayer
    // cases cover layer offsets, where a scale of 0 or a nan offset is refused, empty asset paths,
    // and list punctuation. A second subLayers entry is refused even when both lists are empty.
    const Case cases[] = {
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = </B>\n}\n", "a connection source is a property path"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = <../../B.y>\n}\n",
         "a connection source is a property path"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = <../.y>\n}\n", "is not a path"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = <...y>\n}\n", "is not a path"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = </B.y\n}\n", "must end with '>'"},
        {"#usda 1.0\ndef \"A\" {\n  prepend float x.connect = None\n}\n", "None stands only"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = </B.y>\n  float x.connect = </B.z>\n}\n",
         "explicit list cannot be combined"},
        {"#usda 1.0\ndef \"A\" {\n  prepend float x = 1\n}\n", "list edits of attribute values"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = [</B.y>\n}\n", "expected ',' or ']' in a list"},
        {"#usda 1.0\ndef \"A\" {\n  float x.connect = [</B.y>", "ended inside a list"},
        {"#usda 1.0\n(\n  subLayers = [@a.usda@ (offset = 1; speed = 2)]\n)\n",
         "expected 'offset' or 'scale'"},
        {"#usda 1.0\n(\n  subLayers = [@a.usda@ (scale = 0)]\n)\n", "a finite scale other than 0"},
        {"#usda 1.0\n(\n  subLayers = [@a.usda@ (offset = nan)]\n)\n", "a finite offset"},
        {"#usda 1.0\n(\n  subLayers = [@@]\n)\n", "asset path is empty"},
        {"#usda 1.0\n(\n  subLayers = [@a.usda@\n", "ended inside a list"},
        {"#usda 1.0\n(\n  subLayers = [@a.usda@ @b.usda@]\n)\n", "expected ','"},
        {"#usda 1.0\n(\n  subLayers = []\n  subLayers = []\n)\n", "given twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // A new layer for each case, so nothing parsed from one text can influence the next.
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        EXPECT_FALSE(layer->ImportFromString(c.text));
        ASSERT_FALSE(mark.IsClean());
        EXPECT_NE(mark.begin()->GetCommentary().find(c.expect), std::string::npos) << mark.begin()->GetCommentary();
        mark.Clear();
    }
}

TEST(SdfLayerArgumentsTest, ValueTypeNamesForValuesHaveNoRole) {
    struct Case {
        VtValue value;
        const char *name;
    };
    // A C++ value does not say whether three floats are a color, a point or a plain vector, so
    // GfVec3f maps to float3 and not to color3f or point3f. Arrays are recognized by type, so
    // empty ones are enough here.
    const Case cases[] = {
        {VtValue(1.5f), "float"},          {VtValue(GfVec3f(1, 2, 3)), "float3"},
        {VtValue(VtVec3fArray()), "float3[]"}, {VtValue(TfToken("t")), "token"},
        {VtValue(std::string("s")), "string"}, {VtValue(SdfAssetPath("a")), "asset"},
        {VtValue(GfMatrix4d(1)), "matrix4d"}, {VtValue(VtIntArray()), "int[]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SdfGetValueTypeNameForValue(c.value).GetAsToken(), TfToken(c.name)) << c.name;
    // Neither a path list op nor an empty VtValue is an attribute value type, so the lookup gives
    // an invalid type name, which tests as false.
    EXPECT_FALSE(SdfGetValueTypeNameForValue(VtValue(SdfPathListOp())));
    EXPECT_FALSE(SdfGetValueTypeNameForValue(VtValue()));
}

}  // namespace
