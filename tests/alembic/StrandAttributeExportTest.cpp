// Strand attributes as geometry parameters: which are exported, their scopes, order and the
// conversion of each value type.
#include <gtest/gtest.h>

#include "AlembicTestGroom.h"
#include "MavoAlembicAttributes.h"
#include "MavoAlembicIO.h"
#include "YMavoColour3.h"
#include "YMavoStrandAttributes.h"
#include "mavotest/ReadBackCheck.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;
using alembictest::geomValues;
using alembictest::makeGroom;
using alembictest::openArchive;
using alembictest::propertyNames;

namespace {

// Sizes the new attribute to the strands the groom has at this moment, because the tests write
// through value() as soon as the pointer comes back; the groom must therefore already hold its
// strands. Strands a test does not write keep T(), which is why the expected lists below show
// zeros for them.
template <class T>
YMavoStrandAttributes::Attribute<T>* exportedAttribute(YMavoFur& fur, const char* name, unsigned dim,
                                                       unsigned flags = YMavoStrandAttributes::BakeExport) {
    auto* a = fur.attributes().createAttribute<T>(name, dim, T());
    a->setFlags(flags);
    a->updateNumStrands(fur.numStrands());
    return a;
}

}  // namespace

// Every value type's conversion, uniform and vertex scopes, strands in list order by their index.
TEST(AlembicAttributes, ConversionsScopesAndOrder) {
    mavotest::TempDir dir;
    auto fur = makeGroom(3, 4);
    // The largest unsigned value does not fit the signed 32-bit parameter it is exported to; it is
    // expected back as -1, the same 32 bits read as signed.
    exportedAttribute<unsigned int>(*fur, "aUint", 1)->value(1) = 4294967295u;
    exportedAttribute<int>(*fur, "bInt", 1)->value(2) = -12;
    exportedAttribute<unsigned char>(*fur, "cUchar", 1)->value(0) = 253;
    exportedAttribute<YFraction1>(*fur, "dFraction", 1)->value(1) = YFraction1(128);
    // Colour bytes become floats in 0 to 1: 255 gives 1, 0 gives 0 and 51 gives 51/255 = 0.2.
    exportedAttribute<YMavoColour3<unsigned char>>(*fur, "eColour", 1)->value(2) =
        YMavoColour3<unsigned char>(255, 0, 51);
    exportedAttribute<YSubdF1Index>(*fur, "fIndex", 1)->value(0) = YSubdF1Index(5, 3);
    auto* vertexVec = exportedAttribute<Yvec3<float>>(*fur, "gVertexVec", 4);
    // Each value carries its own strand and vertex number, so a swapped or shifted element shows
    // up when one is read back.
    for (unsigned s = 0; s < 3; ++s)
        for (unsigned k = 0; k < 4; ++k) vertexVec->value(s, k) = Yvec3<float>(float(s), float(k), 1.0f);
    exportedAttribute<Yvec3<float>>(*fur, "hWrongDim", 3);  // neither 1 nor the vertex count
    // Has a valid dimension of 1 and lacks only the BakeExport flag, so its absence from the
    // exported names is due to the flag alone.
    exportedAttribute<double>(*fur, "iNoFlag", 1, YMavoStrandAttributes::GroomFile);
    exportedAttribute<Yvec2<double>>(*fur, "jVec2d", 1)->value(1) = Yvec2<double>(0.25, -8.0);
    exportedAttribute<double>(*fur, "kDouble", 1)->value(0) = 1.0 / 3.0;

    const YMavoFur* furs[1] = {fur.get()};
    const std::string path = dir.file("attrs.abc");
    // With 0x4 all three strands land in one curves object, so a single ICurves below yields the
    // values of every strand. The per-curve test passes 0x0 and gets one object a strand.
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0x4, nullptr,
                                              nullptr, nullptr));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    Abc::IArchive archive = openArchive(path);
    ICurves curves(archive.getTop().getChild("transform").getChild(0), Abc::kWrapExisting);
    Abc::ICompoundProperty arb = curves.getSchema().getArbGeomParams();
    // Built-in attributes lack BakeExport; so do the wrong-dimension and unflagged ones.
    EXPECT_EQ(propertyNames(arb), (std::vector<std::string>{"aUint", "bInt", "cUchar", "dFraction", "eColour",
                                                            "fIndex", "gVertexVec", "jVec2d", "kDouble"}));
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "aUint", kUniformScope),
              (std::vector<Abc::int32_t>{0, -1, 0}));
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "bInt", kUniformScope),
              (std::vector<Abc::int32_t>{0, 0, -12}));
    // 253 must stay 253; going through a signed char would turn it into -3.
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "cUchar", kUniformScope),
              (std::vector<Abc::int32_t>{253, 0, 0}));
    EXPECT_EQ(geomValues<IFloatGeomParam>(arb, "dFraction", kUniformScope),
              (std::vector<float>{0.0f, 128.0f * 0.003921569f, 0.0f}));
    EXPECT_EQ(geomValues<IV3fGeomParam>(arb, "eColour", kUniformScope)[2], Imath::V3f(1.0f, 0.0f, 0.2f));
    // The two parts are packed into one integer, the first shifted up four bits: 5 << 4 | 3 is 83.
    EXPECT_EQ(geomValues<IInt32GeomParam>(arb, "fIndex", kUniformScope)[0], Abc::int32_t(5 << 4 | 3));
    const auto vv = geomValues<IV3fGeomParam>(arb, "gVertexVec", kVertexScope);
    // Three strands of four vertices make 12 values, strand after strand, so vertex k of strand s
    // sits at s * 4 + k. The next check reads element 11, hence the fatal assertion here.
    ASSERT_EQ(vv.size(), 12u);
    EXPECT_EQ(vv[2 * 4 + 3], Imath::V3f(2.0f, 3.0f, 1.0f));
    EXPECT_EQ(geomValues<IV2dGeomParam>(arb, "jVec2d", kUniformScope)[1], Imath::V2d(0.25, -8.0));
    // One third has no exact float, so this exact comparison fails if the value passes through
    // single precision on the way.
    EXPECT_EQ(geomValues<IDoubleGeomParam>(arb, "kDouble", kUniformScope)[0], 1.0 / 3.0);
}

// In the per-curve layout each strand's curves object holds that strand's values alone.
TEST(AlembicAttributes, PerCurveLayoutExportsOneStrandEach) {
    mavotest::TempDir dir;
    auto fur = makeGroom(3, 4);
    auto* a = exportedAttribute<float>(*fur, "value", 1);
    for (unsigned s = 0; s < 3; ++s) a->value(s) = 10.0f + float(s);
    const YMavoFur* furs[1] = {fur.get()};
    const std::string path = dir.file("attrs.abc");
    ASSERT_TRUE(MavoAlembicIO::ExportFurNodes(furs, 1, nullptr, nullptr, nullptr, path.c_str(), 0x0, nullptr,
                                              nullptr, nullptr));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackAlembic(path)));
    Abc::IArchive archive = openArchive(path);
    Abc::IObject groom = archive.getTop().getChild("transform").getChild(0);
    for (unsigned s = 0; s < 3; ++s) {
        // This layout is one level deeper than the combined one: child s of the groom object
        // belongs to strand s, and the curves object is its first child.
        ICurves curves(groom.getChild(s).getChild(0), Abc::kWrapExisting);
        EXPECT_EQ(geomValues<IFloatGeomParam>(curves.getSchema().getArbGeomParams(), "value", kUniformScope),
                  std::vector<float>{10.0f + float(s)});
    }
}

// The attribute export on its own, for strands listed out of order.
TEST(AlembicAttributes, ValuesFollowTheListNotTheStrandOrder) {
    mavotest::TempDir dir;
    auto fur = makeGroom(8, 4);
    auto* a = exportedAttribute<float>(*fur, "v", 1);
    for (unsigned s = 0; s < 8; ++s) a->value(s) = float(s) * 1.5f;
    const std::string path = dir.file("order.abc");
    {
        // The file is completed when the archive object is destroyed, so this block has to close
        // before openArchive() reads the path.
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        Abc::OObject o(archive.getTop(), "o");
        Abc::OCompoundProperty parent(o.getProperties(), "p");
        // Two of the eight strands, in descending order. The expected values are 10.5 and then
        // 4.5; writing by position in the list would give 0 and 1.5, and sorting by strand would
        // give 4.5 first.
        const YMavoStrand* strands[2] = {fur->strand(7), fur->strand(3)};
        MavoAlembicIO::CheckAndExportAttribute<float>::Eval(*a, strands, 2, 4, parent);
    }
    Abc::IArchive archive = openArchive(path);
    Abc::ICompoundProperty p(archive.getTop().getChild("o").getProperties(), "p");
    EXPECT_EQ(geomValues<IFloatGeomParam>(p, "v", kUniformScope), (std::vector<float>{7 * 1.5f, 3 * 1.5f}));
}
