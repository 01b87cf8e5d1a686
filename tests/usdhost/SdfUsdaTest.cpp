// usda text: every value type written and read back exactly, the layout of the written text,
// and malformed or unsupported text refused with its line and column.
#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/schema.h>

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <usdsim/DiagnosticCapture.h>

#include <cmath>
#include <limits>
#include <random>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Builds layers in memory, exports them to a string, imports that string into a second layer and
// compares the two, with some tests also pinning pieces of the exact text. RandomFor maps a value
// type name to its C++ type and has RandomValues fill it, so one seeded generator serves the whole
// type table. Refusal tests feed bad text to ImportFromString and search the first error a
// TfErrorMark recorded for a phrase, so rewording a reader message breaks them. The tests share no
// state, but the one that reads the seed files needs MAVO_SOURCE_DIR set.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Layers the tests build are also saved as files, so the independent reader's check sees them; the
// file holds exactly the exported text.
void ExpectFileHoldsText(const SdfLayerHandle &layer, const std::string &name, const std::string &text) {
    mavotest::TempDir dir;
    // ASSERT_TRUE returns from this helper only, not from the calling test, so a failed export is
    // reported and the caller carries on. That bare return is also why the helper must stay void.
    ASSERT_TRUE(layer->Export(dir.file(name)));
    EXPECT_EQ(mavotest::readFile(dir.file(name)), text);
}

// A value of the type name with random content; floats take awkward values on purpose.
struct RandomValues {
    // The fixed seed makes a failure repeat from run to run. All values come from this one
    // sequence, so adding a draw in the middle changes the values that follow it.
    std::mt19937 rng{17};
    // Half of the draws (5 to 9) fall through to a plain random number, and the other half pick
    // one of five awkward values: inexact fractions, a tiny negative, infinity and a nine-digit
    // integer. NaN is left out because it compares unequal to itself, which would fail the field
    // comparisons even after a perfect round trip.
    double Real() {
        std::uniform_int_distribution<int> pick(0, 9);
        switch (pick(rng)) {
        case 0: return 0.1;
        case 1: return -1e-300;
        case 2: return 1.0 / 3.0;
        case 3: return std::numeric_limits<double>::infinity();
        case 4: return 123456789.0;
        default: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        }
    }
    // Declared without a general body, so each type passed to Make needs its own specialization
    // below. A type without one compiles and then fails at link time.
    template <class T>
    T One();
    // Draws one Real per component and narrows it to the vector's own scalar. A float vector
    // therefore gets 1/3 rounded to float, and -1e-300 becomes negative zero.
    template <class V>
    V Vec() {
        V v;
        for (size_t i = 0; i < V::dimension; ++i)
            v[i] = typename V::ScalarType(Real());
        return v;
    }
    // numRows bounds the columns too, which holds because the matrices used here are square.
    template <class M>
    M Mat() {
        M m;
        for (size_t r = 0; r < M::numRows; ++r)
            for (size_t c = 0; c < M::numRows; ++c)
                m[r][c] = Real();
        return m;
    }
    // Wraps either a single T or a VtArray of T, so the held type matches what the scalar or array
    // form of a value type name expects.
    template <class T>
    VtValue Make(bool array) {
        if (!array)
            return VtValue(One<T>());
        VtArray<T> a;
        // The length is drawn once, in the initializer, and counted down; drawing it in the
        // condition would pick a new bound on each pass. Zero is a possible length, so empty
        // arrays are among the values that may be written.
        for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i)
            a.push_back(One<T>());
        return VtValue(a);
    }
};
template <> bool RandomValues::One<bool>() { return rng() & 1; }
template <> unsigned char RandomValues::One<unsigned char>() { return (unsigned char)rng(); }
// The conversion of a full 32-bit draw gives negative as well as positive numbers.
template <> int RandomValues::One<int>() { return int(rng()); }
template <> unsigned int RandomValues::One<unsigned int>() { return unsigned(rng()); }
// Stays within 2^32 of the lowest int64, where neighbouring doubles lie 1024 apart. A reader that
// went through double would round most of these values, and the comparison would show it. Adding
// to the minimum cannot overflow. The uint64 version below does the same by counting down from the
// maximum.
template <> int64_t RandomValues::One<int64_t>() { return std::numeric_limits<int64_t>::min() + int64_t(rng()); }
template <> uint64_t RandomValues::One<uint64_t>() { return std::numeric_limits<uint64_t>::max() - rng(); }
// Dividing by 1000 brings the random range of ±1e6 down to ±1000, well inside half's largest
// finite value of 65504. The awkward value 123456789 still becomes 123456.789, which is infinity
// as a half.
template <> GfHalf RandomValues::One<GfHalf>() { return GfHalf(float(Real() / 1e3)); }
template <> float RandomValues::One<float>() { return float(Real()); }
template <> double RandomValues::One<double>() { return Real(); }
template <> SdfTimeCode RandomValues::One<SdfTimeCode>() { return SdfTimeCode(Real()); }
// Puts double quotes, single quotes, a backslash and a newline into one string, the characters
// that quoting and escaping must bring back unchanged.
template <> std::string RandomValues::One<std::string>() { return "a \"quoted\" \\ line\nand 'more'"; }
template <> TfToken RandomValues::One<TfToken>() { return TfToken("tok" + std::to_string(rng() % 100)); }
template <> SdfAssetPath RandomValues::One<SdfAssetPath>() { return SdfAssetPath("./tex/" + std::to_string(rng() % 9) + ".exr"); }
#define VEC_ONE(V) template <> V RandomValues::One<V>() { return Vec<V>(); }
VEC_ONE(GfVec2i) VEC_ONE(GfVec3i) VEC_ONE(GfVec4i) VEC_ONE(GfVec2h) VEC_ONE(GfVec3h) VEC_ONE(GfVec4h)
VEC_ONE(GfVec2f) VEC_ONE(GfVec3f) VEC_ONE(GfVec4f) VEC_ONE(GfVec2d) VEC_ONE(GfVec3d) VEC_ONE(GfVec4d)
#undef VEC_ONE
template <> GfQuatf RandomValues::One<GfQuatf>() { return GfQuatf(float(Real()), float(Real()), float(Real()), float(Real())); }
template <> GfQuatd RandomValues::One<GfQuatd>() { return GfQuatd(Real(), Real(), Real(), Real()); }
// These four constants are exact in half precision, so no rounding happens before the value
// reaches the layer.
template <> GfQuath RandomValues::One<GfQuath>() { return GfQuath(GfHalf(1.5f), GfHalf(-2.f), GfHalf(0.25f), GfHalf(8.f)); }
template <> GfMatrix2d RandomValues::One<GfMatrix2d>() { return Mat<GfMatrix2d>(); }
template <> GfMatrix3d RandomValues::One<GfMatrix3d>() { return Mat<GfMatrix3d>(); }
template <> GfMatrix4d RandomValues::One<GfMatrix4d>() { return Mat<GfMatrix4d>(); }

// Finds the C++ type behind a value type name and makes a random value of it. Names that differ
// only in role share a branch: point3f and color3f both land on GfVec3f. A type missing from the
// TRY list yields an empty VtValue without any failure here, so a new C++ type needs a TRY entry
// as well as a One specialization.
VtValue RandomFor(RandomValues &r, const SdfValueTypeName &t) {
    const bool a = t.IsArray();
    // Asks for the scalar type even when t is an array name, so float and float[] match the same
    // typeid and the array flag alone decides the shape.
    const std::type_info &ti = t.GetScalarType().GetType().GetTypeid();
#define TRY(T) if (ti == typeid(T)) return r.Make<T>(a);
    TRY(bool) TRY(unsigned char) TRY(int) TRY(unsigned int) TRY(int64_t) TRY(uint64_t) TRY(GfHalf) TRY(float)
    TRY(double) TRY(SdfTimeCode) TRY(std::string) TRY(TfToken) TRY(SdfAssetPath) TRY(GfVec2i) TRY(GfVec3i)
    TRY(GfVec4i) TRY(GfVec2h) TRY(GfVec3h) TRY(GfVec4h) TRY(GfVec2f) TRY(GfVec3f) TRY(GfVec4f) TRY(GfVec2d)
    TRY(GfVec3d) TRY(GfVec4d) TRY(GfQuatf) TRY(GfQuatd) TRY(GfQuath) TRY(GfMatrix2d) TRY(GfMatrix3d) TRY(GfMatrix4d)
#undef TRY
    return VtValue();
}

TEST(SdfUsdaTest, EveryValueTypeRoundTripsExactly) {
    // These 39 names are taken in scalar and array form, giving 78 attributes named a0 to a77.
    // Role names such as normal3d or frame4d are listed beside the plain ones because the type
    // name must survive the text as well as the value.
    const TfToken names[] = {
        TfToken("bool"), TfToken("uchar"), TfToken("int"), TfToken("uint"), TfToken("int64"), TfToken("uint64"),
        TfToken("half"), TfToken("float"), TfToken("double"), TfToken("timecode"), TfToken("string"),
        TfToken("token"), TfToken("asset"), TfToken("int2"), TfToken("int3"), TfToken("int4"), TfToken("half2"),
        TfToken("half3"), TfToken("half4"), TfToken("float2"), TfToken("float3"), TfToken("float4"),
        TfToken("double2"), TfToken("double3"), TfToken("double4"), TfToken("point3f"), TfToken("normal3d"),
        TfToken("vector3h"), TfToken("color3f"), TfToken("color4d"), TfToken("quath"), TfToken("quatf"),
        TfToken("quatd"), TfToken("matrix2d"), TfToken("matrix3d"), TfToken("matrix4d"), TfToken("frame4d"),
        TfToken("texCoord2f"), TfToken("texCoord3d")};
    RandomValues rv;
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimInLayer(layer, SdfPath("/Values"));
    layer->SetField(SdfPath("/Values"), SdfFieldKeys->Specifier, SdfSpecifierDef);
    int i = 0;
    for (const TfToken &n : names) {
        for (bool array : {false, true}) {
            // The lookup gives the scalar type, and the array form is derived from it afterwards.
            // A name the schema does not know stops the test here instead of creating an attribute
            // without a type.
            SdfValueTypeName t = SdfSchema::GetInstance().FindType(n);
            ASSERT_TRUE(t) << n;
            if (array)
                t = t.GetArrayType();
            // The increment happens here, so the tests on i below see the number after the one in
            // the attribute's name: a2 has i = 3 and is uniform, a4 has i = 5 and is custom.
            const SdfPath attr = SdfPath("/Values").AppendProperty(TfToken("a" + std::to_string(i++)));
            ASSERT_TRUE(SdfJustCreatePrimAttributeInLayer(layer, attr, t, i % 3 ? SdfVariabilityVarying : SdfVariabilityUniform, i % 5 == 0));
            layer->SetField(attr, SdfFieldKeys->Default, RandomFor(rv, t));
            // Scalars leave i odd and arrays leave it even, so the samples fall on the array form
            // of every second name, starting with uchar[] at i = 4. Times -1.5 and 24 cover a
            // negative fractional key and a whole one beside a default value.
            if (i % 4 == 0) {
                layer->SetTimeSample(attr, -1.5, RandomFor(rv, t));
                layer->SetTimeSample(attr, 24, RandomFor(rv, t));
            }
        }
    }
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    ExpectFileHoldsText(layer, "values.usda", text);
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(text)) << text.substr(0, 2000);
    // Walks the original layer and looks each spec up in the copy, so what was lost or changed is
    // reported by path. A spec that exists only in the copy is not visited here; the text
    // comparison further down is what can reveal it.
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) {
        // Inside the lambda this returns from the lambda only: the fields of a missing spec are
        // skipped and the walk goes on to the next path.
        ASSERT_TRUE(back->HasSpec(p)) << p;
        EXPECT_EQ(back->GetSpecType(p), layer->GetSpecType(p)) << p;
        for (const TfToken &f : layer->ListFields(p))
            EXPECT_EQ(back->GetField(p, f), layer->GetField(p, f)) << p << " " << f << " " << layer->GetField(p, f);
        // The loop above looks at the original's fields, so an extra field in the copy would pass
        // it; comparing the counts catches that.
        EXPECT_EQ(back->ListFields(p).size(), layer->ListFields(p).size()) << p;
    });
    std::string again;
    ASSERT_TRUE(back->ExportToString(&again));
    EXPECT_EQ(again, text) << "writing what was read gives the same text";

    // Subnormal numbers, which the fast number reader reports as out of range, still read exactly.
    SdfLayerRefPtr tiny = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimAttributeInLayer(tiny, SdfPath("/T.f"), SdfValueTypeNames->FloatArray);
    SdfJustCreatePrimAttributeInLayer(tiny, SdfPath("/T.d"), SdfValueTypeNames->Double);
    // 1e-45f rounds to the smallest float above zero, -3e-40f is a negative subnormal, and min()
    // is the smallest normal float, so the array covers both sides of the boundary. The double
    // 5e-324 is likewise the smallest one above zero.
    const VtFloatArray floats{1e-45f, -3e-40f, std::numeric_limits<float>::min()};
    tiny->SetField(SdfPath("/T.f"), SdfFieldKeys->Default, floats);
    tiny->SetField(SdfPath("/T.d"), SdfFieldKeys->Default, 5e-324);
    std::string tinyText;
    ASSERT_TRUE(tiny->ExportToString(&tinyText));
    SdfLayerRefPtr tinyBack = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(tinyBack->ImportFromString(tinyText)) << tinyText;
    EXPECT_EQ(tinyBack->GetField(SdfPath("/T.f"), SdfFieldKeys->Default), VtValue(floats));
    EXPECT_EQ(tinyBack->GetField(SdfPath("/T.d"), SdfFieldKeys->Default), VtValue(5e-324));
}

// Pins this writer's own layout (not USD's, whose writer orders and spaces some lines otherwise):
// metadata blocks, four-space nesting, properties in authored order, a declaration line before a
// time-sample block, and no blank line after the last prim.
TEST(SdfUsdaTest, WriterLayoutIsStableLineForLine) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    layer->SetDefaultPrim(TfToken("World"));
    // Creates /World on the way to /World/Fur. Fur is never given a specifier, which is why the
    // expected text says over for it and def for World.
    SdfJustCreatePrimInLayer(layer, SdfPath("/World/Fur"));
    layer->SetField(SdfPath("/World"), SdfFieldKeys->Specifier, SdfSpecifierDef);
    layer->SetField(SdfPath("/World"), SdfFieldKeys->TypeName, TfToken("Xform"));
    layer->SetField(SdfPath("/World"), SdfFieldKeys->Kind, TfToken("component"));
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/World/Fur.widths"), SdfValueTypeNames->FloatArray,
                                      SdfVariabilityUniform);
    // Expected as [0.1, 2]: a float is written with the digits it needs to read back as the same
    // float, not as the longer double 0.10000000149, and a whole number has no decimal point.
    layer->SetField(SdfPath("/World/Fur.widths"), SdfFieldKeys->Default, VtFloatArray{0.1f, 2.0f});
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/World/Fur.points"), SdfValueTypeNames->Point3fArray);
    // There is no default here, so the declaration line in the expected text ends after the name
    // and the value stands in the timeSamples block alone.
    layer->SetTimeSample(SdfPath("/World/Fur.points"), 1.0, VtVec3fArray{GfVec3f(1, 2, 3)});
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    EXPECT_EQ(text,
              "#usda 1.0\n"
              "(\n"
              "    defaultPrim = \"World\"\n"
              ")\n"
              "\n"
              "def Xform \"World\" (\n"
              "    kind = \"component\"\n"
              ")\n"
              "{\n"
              "    over \"Fur\"\n"
              "    {\n"
              "        uniform float[] widths = [0.1, 2]\n"
              "        point3f[] points\n"
              "        point3f[] points.timeSamples = {\n"
              "            1: [(1, 2, 3)],\n"
              "        }\n"
              "    }\n"
              "}\n");
}

// Reading refused text must fail with a runtime error containing `expect`.
void ExpectRefused(const char *text, const char *expect) {
    SCOPED_TRACE(text);
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::CreateAnonymous()->ImportFromString(text));
    // Must come before the next line, which dereferences mark.begin(); with no error recorded
    // there would be nothing to read.
    ASSERT_FALSE(mark.IsClean());
    EXPECT_NE(mark.begin()->GetCommentary().find(expect), std::string::npos) << mark.begin()->GetCommentary();
    // Errors left on the mark would be reported when it goes out of scope, so the expected one is
    // dropped here.
    mark.Clear();
}

TEST(SdfUsdaTest, MalformedAndUnsupportedTextIsRefusedWithItsPlace) {
    struct Case {
        const char *text, *expect;
    };
    // Lines and columns count from 1 and point at the offending token. In the number case, four
    // spaces and "float x = " fill columns 1 to 14, so 1.5.5 starts at 15. In the float3 case,
    // column 19 is the closing parenthesis, found where the comma before a third component should
    // be. Out-of-range numbers are refused, not clamped: 99999999999 does not fit an int, and
    // 1e999 does not turn into infinity.
    const Case cases[] = {
        {"", "does not start with '#usda 1.0'"},
        {"#usda 1.0\ndef \"A\"\n{\n    float x = 1.5.5\n}\n", "line 4, column 15: '1.5.5' is not a number"},
        {"#usda 1.0\ndef \"A\" {\n  int x = 99999999999\n}\n", "not an integer in range"},
        {"#usda 1.0\ndef \"A\" {\n  float3 x = (1, 2)\n}\n", "line 3, column 19: expected ','"},
        {"#usda 1.0\ndef \"A\" {\n  float[] x = [1, 2\n", "ended inside an array"},
        {"#usda 1.0\ndef \"A\" {\n", "ended inside prim </A>"},
        {"#usda 1.0\ndef \"A\" {\n  string s = \"abc\n\"\n}\n", "cannot span lines"},
        {"#usda 1.0\ndef \"A\" (\n  references = @a.usda@\n) {\n}\n", "'references' is not supported"},
        {"#usda 1.0\ndef \"A\" (\n  variants = {\n    int look = 1\n  }\n) {\n}\n", "the selection of variant set 'look' is not a string"},
        {"#usda 1.0\ndef \"A\" (\n  variants = {\n    string look = \"a\"\n    string look = \"b\"\n  }\n) {\n}\n",
         "dictionary key 'look' is given twice"},
        {"#usda 1.0\ndef \"A\" (\n  prepend variantSets = \"1look\"\n) {\n}\n", "not a valid variant set name"},
        {"#usda 1.0\ndef \"A\" {\n  variantSet \"look\" = {\n    \"a\" {\n    }\n    \"a\" {\n    }\n  }\n}\n",
         "variant </A{look=a}> is given twice"},
        {"#usda 1.0\ndef \"A\" {\n  variantSet \"look\" = {\n    \"a b\" {\n    }\n  }\n}\n", "not a valid variant name"},
        {"#usda 1.0\ndef \"A\" {\n  variantSet \"look\" = {\n    \"a\" {\n    }\n", "ended inside variant set 'look'"},
        {"#usda 1.0\ndef \"A\" {\n  rel r.default = </B>\n}\n", "relationship suffixes"},
        {"#usda 1.0\ndef \"A\" {\n  prepend rel r\n}\n", "needs '= targets'"},
        {"#usda 1.0\ndef \"A\" {\n  prepend float x = 1\n}\n", "list edits of attribute values"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = None\n  rel r = None\n}\n", "explicit list cannot be combined"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = </B>\n  append rel r = </C>\n}\n", "explicit list cannot be combined"},
        {"#usda 1.0\ndef \"A\" {\n  prepend rel r = </B>\n  prepend rel r = </C>\n}\n", "given twice"},
        {"#usda 1.0\ndef \"A\" {\n  float r\n  rel r\n}\n", "both as an attribute and a relationship"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = <../../B>\n}\n", "leads above the root"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = <B\n>\n}\n", "must end with '>'"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = </>\n}\n", "a prim or property path"},
        {"#usda 1.0\ndef \"A\" {\n  rel r = Nothing\n}\n", "expected targets or None"},
        {"#usda 1.0\ndef \"A\" {\n  prepend rel r = None\n}\n", "None stands only"},
        {"#usda 1.0\ndef \"A\" {\n  float5 x\n}\n", "unknown value type 'float5'"},
        {"#usda 1.0\ndef \"A\" {\n}\ndef \"A\" {\n}\n", "defined twice"},
        {"#usda 1.0\ndef \"A\" {\n  float x.timeSamples = { 1: 2, 1: 3 }\n}\n", "sampled twice"},
        {"#usda 1.0\ndef \"A\" {\n  float x = 1\n  float x = 2\n}\n", "given a value twice"},
        {"#usda 1.0\ndef \"1A\" {\n}\n", "not a valid prim name"},
        {"#usda 1.0\n(\n  upAxis = \"Y\"\n)\n", "unknown metadata 'upAxis'"},
        {"#usda 1.0\ndef \"A\" {\n  asset a = @x.usda\n}\n", "must end with '@'"},
        {"#usda 1.0\ndef \"A\" {\n  double d = 1e999\n}\n", "'1e999' is not a number"},
        {"#usda 1.0\ndef \"A\" {\n  uchar c = -1\n}\n", "'-1' is not an integer in range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        // Something must already be in the layer for the last check of the loop to mean anything:
        // a reader that cleared the layer before parsing would lose this prim.
        SdfJustCreatePrimInLayer(layer, SdfPath("/Keep"));
        TfErrorMark mark;
        {
            usdsim::DiagnosticCapture quiet;
            EXPECT_FALSE(layer->ImportFromString(c.text));
        }
        ASSERT_FALSE(mark.IsClean());
        const std::string msg = mark.begin()->GetCommentary();
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        mark.Clear();
        EXPECT_TRUE(layer->HasSpec(SdfPath("/Keep"))) << "a refused text leaves the layer as it was";
    }
    // None of the 300 prims is closed, so the text is also cut short. Expecting the depth message
    // as the first error means the limit has to stop the reader before it reaches the end of the
    // text.
    std::string deep = "#usda 1.0\n";
    for (int i = 0; i < 300; ++i)
        deep += "def \"P\" {\n";
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::CreateAnonymous()->ImportFromString(deep));
    EXPECT_NE(mark.begin()->GetCommentary().find("nest too deeply"), std::string::npos);
    mark.Clear();
}

TEST(SdfUsdaTest, WritingRefusesFieldsTheTextCannotHold) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimInLayer(layer, SdfPath("/A"));
    layer->SetField(SdfPath("/A"), TfToken("myPluginField"), VtValue(1));
    // A known starting value shows that a failed export leaves the caller's string alone, with
    // neither partial text nor an empty string in it.
    std::string text = "unchanged";
    TfErrorMark mark;
    EXPECT_FALSE(layer->ExportToString(&text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_FALSE(mark.IsClean());
    EXPECT_NE(mark.begin()->GetCommentary().find("myPluginField"), std::string::npos);
    mark.Clear();
}

}  // namespace

namespace {

// The fuzz seeds are hand-written usda: they must read, and write back to text that reads the same.
TEST(SdfUsdaTest, HandWrittenFilesReadAndRoundTrip) {
    const char *src = std::getenv("MAVO_SOURCE_DIR");
    // Needed before src is used, since building a std::string from a null pointer is undefined.
    ASSERT_NE(src, nullptr);
    for (const char *name :
         {"world.usda", "small.usda", "schemas.usda", "payload.usda", "relationships.usda", "primvars.usda",
          "looks.usda", "variants.usda"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(src) + "/fuzz/usdareader/seeds/" + name);
        ASSERT_TRUE(in.good());
        std::stringstream buf;
        buf << in.rdbuf();
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        ASSERT_TRUE(layer->ImportFromString(buf.str()));
        std::string written, again;
        ASSERT_TRUE(layer->ExportToString(&written));
        SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
        ASSERT_TRUE(back->ImportFromString(written));
        ASSERT_TRUE(back->ExportToString(&again));
        // Compares the first written text with the second, not with the seed, because a
        // hand-written file may be spaced or ordered differently from the writer's own layout.
        EXPECT_EQ(again, written);
        ExpectFileHoldsText(back, name, again);
    }
    // Reading back what was written cannot show a mistake that reading and writing share, so a few
    // values of world.usda are checked against literals.
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    std::ifstream in(std::string(src) + "/fuzz/usdareader/seeds/world.usda");
    std::stringstream buf;
    buf << in.rdbuf();
    ASSERT_TRUE(layer->ImportFromString(buf.str()));
    EXPECT_EQ(layer->GetDefaultPrim(), TfToken("World"));
    EXPECT_EQ(layer->GetField(SdfPath("/World/Child.s"), SdfFieldKeys->Default), VtValue(std::string("a \"b\"\n")));
    VtValue sample;
    // Has to succeed before the next line, which takes the first point out of the sample and
    // expects infinity in its y component.
    ASSERT_TRUE(layer->QueryTimeSample(SdfPath("/World.points"), 2.5, &sample));
    EXPECT_TRUE(std::isinf(sample.Get<VtVec3fArray>()[0][1]));
    EXPECT_EQ(layer->GetFieldAs<SdfSpecifier>(SdfPath("/World/Child"), SdfFieldKeys->Specifier), SdfSpecifierDef);
    EXPECT_TRUE(layer->GetFieldAs<bool>(SdfPath("/World.count"), SdfFieldKeys->Custom));
}

}  // namespace

namespace {

TEST(SdfUsdaTest, ApiSchemaListOpsAndCustomDataRoundTrip) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/Fur.widths"), SdfValueTypeNames->Float);
    // The arguments are the prepended, appended and deleted items. The empty appended list should
    // leave no line of its own in the text.
    SdfTokenListOp schemas = SdfTokenListOp::Create({TfToken("SkelBindingAPI"), TfToken("ClumpAPI:main")}, {},
                                                    {TfToken("OldAPI")});
    layer->SetField(SdfPath("/Fur"), TfToken("apiSchemas"), schemas);
    VtDictionary inner{{"scale", VtValue(2.5)}, {"tags", VtValue(VtTokenArray{TfToken("a"), TfToken("b")})}};
    // VtDictionary keeps its keys sorted, so the order given here does not matter. Values of type
    // int, string and dictionary are mixed on purpose: each entry's type has to be written in the
    // text, since no schema supplies it on reading.
    VtDictionary data{{"count", VtValue(3)}, {"odd key", VtValue(std::string("v"))}, {"nested", VtValue(inner)}};
    layer->SetField(SdfPath("/Fur"), SdfFieldKeys->CustomData, data);
    layer->SetField(SdfPath("/Fur.widths"), SdfFieldKeys->CustomData, VtDictionary{{"unit", VtValue(TfToken("cm"))}});
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    ExpectFileHoldsText(layer, "apischemas.usda", text);
    EXPECT_NE(text.find("    delete apiSchemas = [\"OldAPI\"]\n    prepend apiSchemas = [\"SkelBindingAPI\", \"ClumpAPI:main\"]\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("        dictionary nested = {\n            double scale = 2.5\n            token[] tags = [\"a\", \"b\"]\n        }\n"),
              std::string::npos) << text;
    // A key containing a space is written in quotes, while plain keys such as nested stand bare.
    EXPECT_NE(text.find("string \"odd key\" = \"v\""), std::string::npos) << text;
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(text)) << text;
    EXPECT_EQ(back->GetField(SdfPath("/Fur"), TfToken("apiSchemas")), VtValue(schemas));
    // VtValue equality includes the held type, so a count of 3 read back as a double would fail
    // here.
    EXPECT_EQ(back->GetField(SdfPath("/Fur"), SdfFieldKeys->CustomData), VtValue(data));
    EXPECT_EQ(back->GetField(SdfPath("/Fur.widths"), SdfFieldKeys->CustomData),
              layer->GetField(SdfPath("/Fur.widths"), SdfFieldKeys->CustomData));

    SdfLayerRefPtr expl = SdfLayer::CreateAnonymous();
    // Without prepend, append or delete, the assignment is an explicit list, which must differ
    // from a list op that merely prepends X.
    ASSERT_TRUE(expl->ImportFromString("#usda 1.0\ndef \"A\" (\n    apiSchemas = [\"X\"]\n)\n{\n}\n"));
    EXPECT_EQ(expl->GetFieldAs<SdfTokenListOp>(SdfPath("/A"), TfToken("apiSchemas")),
              SdfTokenListOp::CreateExplicit({TfToken("X")}));

    struct Bad {
        const char *text, *expect;
    };
    const Bad bad[] = {
        {"#usda 1.0\ndef \"A\" (\n  apiSchemas = [\"X\"]\n  prepend apiSchemas = [\"Y\"]\n) {\n}\n", "cannot be combined"},
        {"#usda 1.0\ndef \"A\" (\n  prepend apiSchemas = [\"X\"]\n  prepend apiSchemas = [\"Y\"]\n) {\n}\n", "given twice"},
        {"#usda 1.0\ndef \"A\" (\n  prepend kind = \"x\"\n) {\n}\n", "not a list that can be edited"},
        {"#usda 1.0\ndef \"A\" (\n  customData = {\n    float7 a = 1\n  }\n) {\n}\n", "unknown value type 'float7'"},
        {"#usda 1.0\ndef \"A\" (\n  customData = {\n    int a = 1\n    int a = 2\n  }\n) {\n}\n", "key 'a' is given twice"},
        {"#usda 1.0\ndef \"A\" (\n  kind = \"a\"\n  kind = \"b\"\n) {\n}\n", "'kind' is given twice"},
    };
    for (const auto &c : bad)
        ExpectRefused(c.text, c.expect);
    // Opens 100 nested dictionaries and closes none, so here too the depth limit must act before
    // the end of the text is reached.
    std::string deep = "#usda 1.0\ndef \"A\" (\n customData = ";
    for (int i = 0; i < 100; ++i)
        deep += "{ dictionary d = ";
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::CreateAnonymous()->ImportFromString(deep));
    EXPECT_NE(mark.begin()->GetCommentary().find("nest too deeply"), std::string::npos);
    mark.Clear();
}

}  // namespace

namespace {

TEST(SdfUsdaTest, PayloadListOpsWithLayerOffsetsRoundTrip) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimInLayer(layer, SdfPath("/Groom"));
    // Covers the forms a payload can take: asset, prim path and layer offset together; an empty
    // asset path, which targets a prim in the same layer; and an asset with no prim path. The
    // expected text leaves out whatever part is empty, omits an identity offset, and drops the
    // brackets around a single item.
    const SdfPayloadListOp payloads = SdfPayloadListOp::Create(
        {SdfPayload("./fur.usda", SdfPath("/Fur"), SdfLayerOffset(10, 2)), SdfPayload("", SdfPath("/Internal"))},
        {SdfPayload("braids.usda")});
    layer->SetField(SdfPath("/Groom"), SdfFieldKeys->Payload, payloads);
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    ExpectFileHoldsText(layer, "payloads.usda", text);
    EXPECT_NE(text.find("    prepend payload = [@./fur.usda@</Fur> (offset = 10; scale = 2), </Internal>]\n"
                        "    append payload = @braids.usda@\n"),
              std::string::npos) << text;
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(text)) << text;
    EXPECT_EQ(back->GetField(SdfPath("/Groom"), SdfFieldKeys->Payload), VtValue(payloads));

    struct Bad {
        const char *text, *expect;
    };
    const Bad bad[] = {
        {"#usda 1.0\ndef \"A\" (\n  payload = </B\n) {\n}\n", "must end with '>'"},
        {"#usda 1.0\ndef \"A\" (\n  payload = @@\n) {\n}\n", "asset path is empty"},
        {"#usda 1.0\ndef \"A\" (\n  payload = </B.x>\n) {\n}\n", "absolute prim path"},
        {"#usda 1.0\ndef \"A\" (\n  payload = @a.usda@ (scale = 0)\n) {\n}\n", "other than 0"},
        {"#usda 1.0\ndef \"A\" (\n  payload = @a.usda@ (speed = 2)\n) {\n}\n", "expected 'offset' or 'scale'"},
        {"#usda 1.0\ndef \"A\" (\n  payload = 3\n) {\n}\n", "expected a payload"},
    };
    for (const auto &c : bad)
        ExpectRefused(c.text, c.expect);
}

TEST(SdfUsdaTest, LayerOffsetsComposeAndInvert) {
    const SdfLayerOffset a(10, 2), b(-3, 0.5);
    // An offset scales first and then shifts: 5 * 2 + 10 = 20.
    EXPECT_EQ(a * 5.0, 20.0);
    // b maps 4 to 4 * 0.5 - 3 = -1, and a maps -1 to 8. Composed, a * b has offset 2 * -3 + 10 = 4
    // and scale 1, which also gives 8. In the other order the result would be 24 * 0.5 - 3 applied
    // to a's 18, that is 6.
    EXPECT_EQ((a * b) * 4.0, a * (b * 4.0)) << "b applies first";
    EXPECT_TRUE((a * a.GetInverse()).IsIdentity());
    EXPECT_FALSE(SdfLayerOffset(0, 0).IsValid());
    EXPECT_TRUE(SdfLayerOffset().IsIdentity());
}

// Relative targets are resolved against their prim before they are judged: one that names the
// root itself is refused (the text could not read it back), one that names a prim is kept and
// reads back as written.
TEST(SdfUsdaTest, RelativeTargetsAreJudgedOnWhatTheyResolveTo) {
    // Found by damaging files: 41 bytes that were read, written as </> and then refused.
    const char rootTarget[] = "#usda 1.0\ndef \"Fur\"\n{\n    rel r = <..>\n}\n";
    // Subtracting 1 leaves out the terminating null. The check guards the sample against being
    // edited into a different input.
    ASSERT_EQ(sizeof rootTarget - 1, 41u);
    ExpectRefused(rootTarget, "not <..> (it resolves to </>)");
    // From /A/B, two steps up is exactly the root, which is refused as a target. From /A in the
    // next case, the third step has nowhere to go and gets a different message.
    ExpectRefused("#usda 1.0\ndef \"A\" {\n  def \"B\" {\n    rel r = <../..>\n  }\n}\n", "resolves to </>");
    ExpectRefused("#usda 1.0\ndef \"A\" {\n  rel r = <../../..>\n}\n", "leads above the root");

    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(layer->ImportFromString(
        "#usda 1.0\ndef \"A\" {\n  def \"B\" {\n    rel r = [<..>, <../C.x>, <D>]\n  }\n}\n"));
    const VtValue targets = layer->GetField(SdfPath("/A/B.r"), SdfFieldKeys->TargetPaths);
    ASSERT_TRUE(targets.IsHolding<SdfPathListOp>());
    // Paths resolve from the prim /A/B that owns the relationship, not from /A/B.r: <..> is /A,
    // <../C.x> is /A/C.x and <D> is /A/B/D. The items are explicit because the text has no list
    // edit keyword, and their order is kept.
    EXPECT_EQ(targets.UncheckedGet<SdfPathListOp>().GetExplicitItems(),
              (SdfPathVector{SdfPath("/A"), SdfPath("/A/C.x"), SdfPath("/A/B/D")}));
    std::string written, rewritten;
    ASSERT_TRUE(layer->ExportToString(&written));
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(back->ImportFromString(written)) << written;
    ASSERT_TRUE(back->ExportToString(&rewritten));
    EXPECT_EQ(rewritten, written);
    EXPECT_EQ(back->GetField(SdfPath("/A/B.r"), SdfFieldKeys->TargetPaths), targets);
}

}  // namespace
