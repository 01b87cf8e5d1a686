// SdfFileFormat::WriteToStream: the usda format writes one prim, attribute or relationship spec
// as the file would hold it, at an indent level, and the text reads back to the same specs;
// specs it cannot write and handles to nothing are refused.
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/spec.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>

#include <sstream>

// Imports a small layer, writes single specs of it through the layer's own file format, and checks
// the text both as a string and by importing it again inside a new parent prim. The refusals come
// last because they end by clearing the layer, after which no spec is left to write.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(SdfWriteToStreamTest, SpecsWriteAsTheFileHoldsThemAtTheirIndentAndReadBack) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("stream.usda");
    ASSERT_TRUE(layer->ImportFromString(R"(#usda 1.0

def Xform "World"
{
    def Xform "Fur" (
        kind = "component"
    )
    {
        float width = 2
        rel body = </World/Body>
        float radius.connect = </World/Fur.width>

        def Scope "Child"
        {
        }
    }
}
)"));
    const SdfFileFormatConstPtr format = layer->GetFileFormat();
    ASSERT_TRUE(format);
    const SdfSpecHandle fur = layer->GetObjectAtPath(SdfPath("/World/Fur"));
    ASSERT_TRUE(fur);
    EXPECT_EQ(fur->GetSpecType(), SdfSpecTypePrim);
    EXPECT_EQ(fur->GetPath(), SdfPath("/World/Fur"));
    EXPECT_EQ(fur->GetLayer(), SdfLayerHandle(layer));

    std::ostringstream out;
    // Indent level 1 is four spaces, the depth of a child of a root prim, so the text can later be
    // placed unchanged between the braces of World.
    ASSERT_TRUE(format->WriteToStream(fur, out, 1));
    const std::string text = out.str();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("    def Xform \"Fur\"", 0), 0u) << text;
    EXPECT_NE(text.find("        float width = 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        def Scope \"Child\""), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.empty() || line.rfind("    ", 0) == 0) << "every line is indented: " << line;

    // Read back inside a file of its own, the prim holds what it held.
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous("back.usda");
    ASSERT_TRUE(back->ImportFromString("#usda 1.0\n\ndef \"World\"\n{\n" + text + "}\n")) << text;
    // Width, body and radius cover an attribute, a relationship and a connection, and Child shows
    // that nested prims are written along with their parent.
    for (const char *p : {"/World/Fur", "/World/Fur.width", "/World/Fur.body", "/World/Fur.radius", "/World/Fur/Child"})
        EXPECT_EQ(back->GetSpecType(SdfPath(p)), layer->GetSpecType(SdfPath(p))) << p;
    EXPECT_EQ(back->GetField(SdfPath("/World/Fur.width"), SdfFieldKeys->Default), VtValue(2.0f));
    EXPECT_EQ(back->GetField(SdfPath("/World/Fur.radius"), SdfFieldKeys->ConnectionPaths),
              layer->GetField(SdfPath("/World/Fur.radius"), SdfFieldKeys->ConnectionPaths));
    EXPECT_EQ(back->GetField(SdfPath("/World/Fur"), SdfFieldKeys->Kind), VtValue(TfToken("component")));

    std::ostringstream attr;
    ASSERT_TRUE(format->WriteToStream(layer->GetObjectAtPath(SdfPath("/World/Fur.width")), attr, 0));
    EXPECT_EQ(attr.str(), "float width = 2\n");

    usdsim::DiagnosticCapture capture;
    // Shared by the refused calls below, so the final check on it shows that none of them wrote
    // part of a spec before failing.
    std::ostringstream none;
    EXPECT_FALSE(layer->GetObjectAtPath(SdfPath("/Nowhere")));
    EXPECT_FALSE(format->WriteToStream(layer->GetObjectAtPath(SdfPath("/Nowhere")), none, 0));
    EXPECT_FALSE(format->WriteToStream(layer->GetObjectAtPath(SdfPath::AbsoluteRootPath()), none, 0))
        << "the layer itself is no spec the stream form writes";
    const SdfSpecHandle child = layer->GetObjectAtPath(SdfPath("/World/Fur/Child"));
    // The handle must be live before Clear, or finding it false afterwards would prove nothing.
    ASSERT_TRUE(child);
    layer->Clear();
    EXPECT_FALSE(child) << "a spec that is gone makes its handle dormant";
    EXPECT_FALSE(format->WriteToStream(child, none, 0));
    EXPECT_TRUE(none.str().empty());
}

}  // namespace
