// Sdf value type names, asset paths, time codes and the enums of layer data.
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

// Pins the names, C++ types and roles of the value types, then the printed forms, comparisons and
// numeric values of the smaller types in layer data. The first test works from a table and looks
// each name up again through the schema, by text and by type with role, to show that both ways
// lead back to the same name. Another reads one name from many threads at once.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(SdfValueTypeNameTest, NamesTypesRolesAndArrays) {
    // One type name with the answers expected for it. The type member is a reference, which is
    // sound because objects named by typeid live until the program ends.
    struct Case {
        SdfValueTypeName name;
        const char *text, *cpp, *role;
        const std::type_info &type;
    };
    // Several rows share a C++ type and differ only in role, such as Matrix4d with none and
    // Frame4d with "Frame", both held in GfMatrix4d.
    const Case cases[] = {
        {SdfValueTypeNames->Float, "float", "float", "", typeid(float)},
        {SdfValueTypeNames->Float3Array, "float3[]", "VtArray<GfVec3f>", "", typeid(VtVec3fArray)},
        {SdfValueTypeNames->Point3f, "point3f", "GfVec3f", "Point", typeid(GfVec3f)},
        {SdfValueTypeNames->Normal3dArray, "normal3d[]", "VtArray<GfVec3d>", "Normal", typeid(VtVec3dArray)},
        {SdfValueTypeNames->Color4h, "color4h", "GfVec4h", "Color", typeid(GfVec4h)},
        {SdfValueTypeNames->TexCoord2fArray, "texCoord2f[]", "VtArray<GfVec2f>", "TextureCoordinate", typeid(VtVec2fArray)},
        {SdfValueTypeNames->Token, "token", "TfToken", "", typeid(TfToken)},
        {SdfValueTypeNames->Asset, "asset", "SdfAssetPath", "", typeid(SdfAssetPath)},
        {SdfValueTypeNames->UCharArray, "uchar[]", "VtArray<unsigned char>", "", typeid(VtUCharArray)},
        {SdfValueTypeNames->Matrix4d, "matrix4d", "GfMatrix4d", "", typeid(GfMatrix4d)},
        {SdfValueTypeNames->Frame4d, "frame4d", "GfMatrix4d", "Frame", typeid(GfMatrix4d)},
        {SdfValueTypeNames->TimeCode, "timecode", "SdfTimeCode", "", typeid(SdfTimeCode)},
        {SdfValueTypeNames->HalfArray, "half[]", "VtArray<GfHalf>", "", typeid(VtHalfArray)},
        {SdfValueTypeNames->Int64, "int64", "int64_t", "", typeid(int64_t)},
        {SdfValueTypeNames->Quatf, "quatf", "GfQuatf", "", typeid(GfQuatf)},
        {SdfValueTypeNames->String, "string", "std::string", "", typeid(std::string)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.name.GetAsToken(), TfToken(c.text));
        EXPECT_EQ(c.name.GetCPPTypeName(), c.cpp);
        EXPECT_EQ(c.name.GetRole(), TfToken(c.role));
        EXPECT_EQ(c.name.GetType().GetTypeid(), c.type);
        EXPECT_EQ(c.name.GetDefaultValue().GetTypeid(), c.type);
        EXPECT_EQ(SdfSchema::GetInstance().FindType(c.text), c.name);
        // The role is part of the key. By type alone, GfVec3f could not lead back to point3f,
        // since float3 uses it too.
        EXPECT_EQ(SdfSchema::GetInstance().FindType(c.name.GetType(), c.name.GetRole()), c.name);
        // On two bools != means exactly one is true, so a name is either an array or a scalar and
        // never both.
        EXPECT_TRUE(c.name.IsArray() != c.name.IsScalar());
        // For an array name such as float3[] this goes down to float3 and up again, and must end
        // at the same array type.
        EXPECT_EQ(c.name.GetScalarType().GetArrayType(), c.name.GetArrayType());
        EXPECT_EQ(c.name == std::string(c.text), true);
    }
    EXPECT_NE(SdfValueTypeNames->Point3f, SdfValueTypeNames->Float3) << "a role makes a different name";
    EXPECT_EQ(SdfValueTypeNames->Point3f.GetType(), SdfValueTypeNames->Float3.GetType());
    EXPECT_EQ(SdfValueTypeNames->Float3.GetArrayType(), SdfValueTypeNames->Float3Array);
    EXPECT_EQ(SdfValueTypeNames->Float3Array.GetScalarType(), SdfValueTypeNames->Float3);
    // The default matrix is the identity, not all zeros; GfMatrix4d(1) puts 1 on the diagonal.
    EXPECT_EQ(SdfValueTypeNames->Matrix4d.GetDefaultValue(), VtValue(GfMatrix4d(1)));
    EXPECT_EQ(SdfValueTypeNames->Float.GetDefaultValue(), VtValue(0.0f));
    // An unknown name gives a type name that tests false, just like a default constructed one.
    EXPECT_FALSE(SdfSchema::GetInstance().FindType("float5"));
    EXPECT_FALSE(SdfValueTypeName());
    // A bare value carries no role, so the lookup settles on float3 rather than point3f or another
    // name with a role.
    EXPECT_EQ(SdfSchema::GetInstance().FindType(VtValue(GfVec3f())), SdfValueTypeNames->Float3);
    std::ostringstream out;
    out << SdfValueTypeNames->Color3fArray;
    EXPECT_EQ(out.str(), "color3f[]");
}

TEST(SdfValueTypeNameTest, ConcurrentFirstUseAgrees) {
    // Sized before the threads start and never resized, so each thread writes its own element and
    // no lock is needed. The index t is captured by value because the loop goes on changing it.
    std::vector<SdfValueTypeName> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = SdfValueTypeNames->Normal3fArray; });
    // Joining every thread comes before the reads below; without it the elements could be read
    // while still being written.
    for (auto &th : threads)
        th.join();
    for (const auto &n : seen)
        EXPECT_EQ(n, seen[0]);
}

TEST(SdfTypesTest, AssetPathsTimeCodesAndEnums) {
    const SdfAssetPath a("tex/a.exr"), b("tex/a.exr", "/abs/tex/a.exr");
    EXPECT_NE(a, b);
    // The authored paths are equal, so the resolved path decides, and the empty one of a sorts
    // first.
    EXPECT_TRUE(a < b);
    EXPECT_EQ(b.GetResolvedPath(), "/abs/tex/a.exr");
    std::ostringstream out;
    out << a << " " << SdfTimeCode(2.5) << " " << SdfSpecifierClass << " " << SdfVariabilityUniform;
    EXPECT_EQ(out.str(), "@tex/a.exr@ 2.5 class uniform");
    EXPECT_EQ(SdfTimeCode(2) * SdfTimeCode(3), SdfTimeCode(6));
    EXPECT_TRUE(SdfIsDefiningSpecifier(SdfSpecifierDef));
    EXPECT_FALSE(SdfIsDefiningSpecifier(SdfSpecifierOver));
    // The number itself is fixed here, so adding or moving an enumerator ahead of this one fails
    // the test.
    EXPECT_EQ(static_cast<int>(SdfSpecTypePrim), 6);
    EXPECT_EQ(VtValue(a).GetTypeName(), "SdfAssetPath");
    EXPECT_EQ(SdfValueRoleNames->TextureCoordinate.GetString(), "TextureCoordinate");
}

TEST(SdfTypesTest, BoolArraysHandOutBoolPointers) {
    VtBoolArray flags(3, false);
    // A real bool pointer needs one bool per element, which std::vector<bool> does not offer
    // because it packs bits.
    bool *p = flags.data();
    p[1] = true;
    EXPECT_EQ(flags, (VtBoolArray{false, true, false}));
    // From false, true, false the push gives false, true, false, true, and erasing the first
    // leaves true, false, true. The pointer p is not used from here on, as growing the array may
    // move its storage.
    flags.push_back(true);
    flags.erase(flags.begin());
    EXPECT_EQ(flags, (VtBoolArray{true, false, true}));
}

}  // namespace
