// The Ogawa files the Alembic layer writes and reads. The layout is checked with a reader of the
// file's groups and data blocks written here, independently of the layer; the expected header and
// sample bytes are those Alembic 1.8.12 writes for the same calls. An archive Alembic 1.8.12
// wrote (data/real-library.abc) must read back with everything it holds.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AlembicTestGroom.h"
#include "OgawaSharedArchive.h"
#include "mavotest/TempDir.h"

using namespace Alembic::AbcGeom;
namespace Abc = Alembic::Abc;

namespace {

constexpr std::uint64_t kDataBit = std::uint64_t(1) << 63;

// Groups and data blocks of an Ogawa file by offset; out-of-range reads throw std::out_of_range.
struct OgawaFile {
    std::string bytes;
    std::uint64_t u64(std::uint64_t at) const {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(bytes.at(at + i))) << (8 * i);
        return v;
    }
    void setU64(std::uint64_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.at(at + i) = char((v >> (8 * i)) & 0xff);
    }
    std::uint64_t root() const { return u64(8); }
    std::vector<std::uint64_t> group(std::uint64_t ref) const {
        EXPECT_EQ(ref & kDataBit, 0u) << "a data block where a group belongs";
        std::vector<std::uint64_t> children;
        if (ref == 0) return children;
        for (std::uint64_t i = 0, n = u64(ref); i < n; ++i) children.push_back(u64(ref + 8 + 8 * i));
        return children;
    }
    std::string data(std::uint64_t ref) const {
        EXPECT_NE(ref & kDataBit, 0u) << "a group where a data block belongs";
        const std::uint64_t at = ref & ~kDataBit;
        if (at == 0) return std::string();
        return bytes.substr(at + 8, u64(at));
    }
};

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (char c : bytes) {
        s += digits[std::uint8_t(c) >> 4];
        s += digits[std::uint8_t(c) & 15];
    }
    return s;
}

Abc::IArchive openQuietly(const std::string& path) {
    return Abc::IArchive(Alembic::AbcCoreOgawa::ReadArchive(), path, Abc::ErrorHandler::kQuietNoopPolicy);
}

}  // namespace

// One object "child" with an int16 scalar (12), a string scalar ("a tool") and two points: the
// file's every group and block, byte for byte where Alembic's are known.
TEST(AlembicOgawa, WritesTheOgawaLayout) {
    mavotest::TempDir dir;
    const std::string path = dir.file("small.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        Abc::OObject child(archive.getTop(), "child");
        Abc::OInt16Property(child.getProperties(), "i16").set(12);
        Abc::OStringProperty(child.getProperties(), "s").set("a tool");
        const std::vector<Abc::V3f> points = {{0, 1, 2}, {3, 4, 5}};
        Abc::OP3fArrayProperty(child.getProperties(), "P").set(Abc::P3fArraySample(points));
    }
    OgawaFile f{mavotest::readFile(path)};
    ASSERT_GE(f.bytes.size(), 16u);
    EXPECT_EQ(f.bytes.substr(0, 8), std::string("Ogawa\xff\x00\x01", 8));  // magic, closed, version 1

    // The root: archive version, library version, top object, metadata, time samplings, table.
    const std::vector<std::uint64_t> root = f.group(f.root());
    ASSERT_EQ(root.size(), 6u);
    EXPECT_EQ(hex(f.data(root[0])), "00000000");
    EXPECT_EQ(hex(f.data(root[1])), "352a0000");  // 10805
    EXPECT_EQ(f.data(root[3]), "_ai_AlembicVersion=Alembic 1.8.5 (Mavo host layer)");
    // One time sampling: at most one sample, one unit of time per sample, starting at 0.
    EXPECT_EQ(hex(f.data(root[4])), "01000000" "000000000000f03f" "01000000" "0000000000000000");
    EXPECT_EQ(f.data(root[5]), "\x14interpretation=point");

    // The top object: no properties, the child, and the child's header closed by two digests.
    const std::vector<std::uint64_t> top = f.group(root[2]);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], 0u);
    const std::string topHeaders = f.data(top[2]);
    ASSERT_EQ(topHeaders.size(), 10u + 32u);
    EXPECT_EQ(topHeaders.substr(0, 10), std::string("\x05\0\0\0child\0", 10));  // name, metadata index 0

    const std::vector<std::uint64_t> child = f.group(top[1]);
    ASSERT_EQ(child.size(), 2u);
    EXPECT_EQ(f.data(child[1]).size(), 32u);  // no children: only the digests
    const std::vector<std::uint64_t> props = f.group(child[0]);
    ASSERT_EQ(props.size(), 4u);
    // Kind, number width, type, flags, extent and metadata index, then the sample count and the name.
    EXPECT_EQ(hex(f.data(props[3])), "411c0000" "01" "03" + hex("i16") + "c11c0000" "01" "01" + hex("s") +
                                         "a2381000" "01" "01" + hex("P"));
    // Each sample block starts with the digest of its values.
    const std::vector<std::uint64_t> i16 = f.group(props[0]), s = f.group(props[1]), p = f.group(props[2]);
    ASSERT_EQ(i16.size(), 1u);
    EXPECT_EQ(hex(f.data(i16[0])), "304c677aad0d78e4d7be801e28599ca3" "0c00");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(hex(f.data(s[0])), "9e50cff51f5586d6d10e142fd2c53fac" + hex(std::string("a tool\0", 7)));
    ASSERT_EQ(p.size(), 2u);  // values and dimensions, which plain values leave empty
    EXPECT_EQ(hex(f.data(p[0])), "054db301586cdfb2fb9d094b4a81f306"
                                 "000000000000803f0000004000004040000080400000a040");
    EXPECT_EQ(p[1], kDataBit);
}

// Repeated samples: a constant property stores one sample, equal blocks are written once, and
// every index reads back its own value; strings state their count in the dimensions.
TEST(AlembicOgawa, RepeatedSamplesAreStoredOnce) {
    mavotest::TempDir dir;
    const std::string path = dir.file("repeats.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        Abc::OObject o(archive.getTop(), "o");
        Abc::OInt32Property constant(o.getProperties(), "constant");
        for (int i = 0; i < 3; ++i) constant.set(7);
        Abc::OInt32ArrayProperty varying(o.getProperties(), "varying");
        const std::vector<Abc::int32_t> a = {1, 2}, b = {3};
        varying.set(Abc::Int32ArraySample(a));
        varying.set(Abc::Int32ArraySample(a));
        varying.set(Abc::Int32ArraySample(b));
        const std::vector<std::string> names = {"ab", "", "c"};
        Abc::OStringArrayProperty(o.getProperties(), "names").set(Abc::StringArraySample(names));
    }
    OgawaFile f{mavotest::readFile(path)};
    const std::vector<std::uint64_t> root = f.group(f.root());
    ASSERT_EQ(root.size(), 6u);
    EXPECT_EQ(hex(f.data(root[4]).substr(0, 4)), "03000000");  // at most three samples
    const std::vector<std::uint64_t> props = f.group(f.group(f.group(root[2])[1])[0]);
    ASSERT_EQ(props.size(), 4u);
    const std::string headers = f.data(props[3]);
    EXPECT_EQ(hex(headers.substr(0, 6)), "611c0000" "03" "08");  // constant: flag 0x800, 3 samples
    EXPECT_EQ(hex(headers.substr(14, 6)), "62140000" "03" "07");  // varying: no constant flag
    EXPECT_EQ(f.group(props[0]).size(), 1u);
    const std::vector<std::uint64_t> varying = f.group(props[1]);
    ASSERT_EQ(varying.size(), 6u);
    EXPECT_EQ(varying[0], varying[2]);  // the repeated block written once
    EXPECT_NE(varying[0], varying[4]);
    const std::vector<std::uint64_t> names = f.group(props[2]);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(hex(f.data(names[1])), "0300000000000000");
    EXPECT_EQ(f.data(names[0]).substr(16), std::string("ab\0\0c\0", 6));

    Abc::IArchive archive = openQuietly(path);
    ASSERT_TRUE(archive.valid());
    Abc::ICompoundProperty o = archive.getTop().getChild("o").getProperties();
    Abc::IInt32Property constant(o, "constant");
    EXPECT_EQ(constant.getNumSamples(), 3u);
    for (Abc::index_t i = 0; i < 3; ++i) EXPECT_EQ(constant.getValue(i), 7);
    Abc::IInt32ArrayProperty varyingRead(o, "varying");
    ASSERT_EQ(varyingRead.getNumSamples(), 3u);
    EXPECT_EQ(varyingRead.getValue(1)->size(), 2u);
    ASSERT_EQ(varyingRead.getValue(2)->size(), 1u);
    EXPECT_EQ((*varyingRead.getValue(2))[0], 3);
    auto strings = Abc::IStringArrayProperty(o, "names").getValue();
    ASSERT_EQ(strings->size(), 3u);
    EXPECT_EQ((*strings)[0], "ab");
    EXPECT_EQ((*strings)[1], "");
    EXPECT_EQ((*strings)[2], "c");
}

// An archive Alembic 1.8.12 wrote: a transform of two samples over linear curves with widths,
// a transform of rotations,
// arbitrary parameters (one indexed) and user properties; an object with metadata too long for
// the table, a property of 300 samples (two-byte numbers in its header), a constant array and a
// property whose file stores only its first and its changed samples.
TEST(AlembicOgawa, ReadsArchivesTheLibraryWrites) {
    Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), ALEMBIC_TEST_DATA_DIR "/real-library.abc");
    ASSERT_TRUE(archive.valid());
    const alembictest::ArchiveInfo info = alembictest::archiveInfo(archive);
    EXPECT_EQ(info.application, "fixture writer");
    EXPECT_EQ(info.version, "Alembic 1.8.12 (built Dec 28 2026 07:18:35)");
    EXPECT_EQ(info.apiVersion, 10812u);
    EXPECT_EQ(info.description, "notes");
    EXPECT_EQ(info.fps, 24.0);

    Abc::IObject top = archive.getTop();
    ASSERT_EQ(top.getNumChildren(), 3u);
    // Rotations: 90 degrees about y, after 90 degrees about the axis (1, 0, 0).
    IXform r(top.getChild("r"), Abc::kWrapExisting);
    const Abc::M44d rm = r.getSchema().getValue().getMatrix();
    EXPECT_TRUE((Abc::V3d(1, 0, 0) * rm).equalWithAbsError(Abc::V3d(0, 0, -1), 1e-12));
    EXPECT_TRUE((Abc::V3d(0, 1, 0) * rm).equalWithAbsError(Abc::V3d(1, 0, 0), 1e-12));
    IXform x(top.getChild("x"), Abc::kWrapExisting);
    ASSERT_TRUE(x.valid());
    ASSERT_EQ(x.getSchema().getNumSamples(), 2u);
    const XformSample first = x.getSchema().getValue(0), second = x.getSchema().getValue(1);
    EXPECT_TRUE(first.getInheritsXforms());
    EXPECT_FALSE(second.getInheritsXforms());
    EXPECT_EQ(Abc::V3d(1, 1, 1) * first.getMatrix(), Abc::V3d(3, 4, 5));   // scaled by 2, then moved
    EXPECT_EQ(Abc::V3d(1, 1, 1) * second.getMatrix(), Abc::V3d(3, 4, 6));
    Abc::ICompoundProperty user = x.getSchema().getUserProperties();
    EXPECT_EQ(Abc::IInt16Property(user, "major").getValue(), 3);
    EXPECT_EQ(Abc::IStringProperty(user, "tool").getValue(), "fixture");

    ICurves c(x.getChild("c"), Abc::kWrapExisting);
    ASSERT_TRUE(c.valid());
    ICurvesSchema::Sample s = c.getSchema().getValue();
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.getType(), kLinear);
    EXPECT_EQ(s.getWrap(), kNonPeriodic);
    ASSERT_EQ(s.getNumCurves(), 2u);
    EXPECT_EQ((*s.getCurvesNumVertices())[0], 3);
    EXPECT_EQ((*s.getCurvesNumVertices())[1], 4);
    ASSERT_EQ(s.getPositions()->size(), 7u);
    EXPECT_EQ((*s.getPositions())[6], Abc::V3f(1, 3, 0));
    // Strict matching wants the interpretation too: the points are no vectors unless asked loosely.
    const Abc::ICompoundProperty geom(c.getProperties(), ".geom");
    const Abc::PropertyHeader* pHeader = geom.getPropertyHeader("P");
    ASSERT_NE(pHeader, nullptr);
    EXPECT_TRUE(Abc::IP3fArrayProperty::matches(*pHeader));
    EXPECT_FALSE(Abc::IV3fArrayProperty::matches(*pHeader));
    EXPECT_TRUE(Abc::IV3fArrayProperty::matches(*pHeader, Abc::kNoMatching));
    EXPECT_FALSE(Abc::IV3fArrayProperty(geom, "P", Abc::ErrorHandler::kQuietNoopPolicy).valid());
    IFloatGeomParam::Sample widths;
    c.getSchema().getWidthsParam().getExpanded(widths);
    EXPECT_EQ(widths.getScope(), kVertexScope);
    ASSERT_EQ(widths.getVals()->size(), 7u);
    EXPECT_EQ((*widths.getVals())[6], 0.7f);
    Abc::ICompoundProperty arb = c.getSchema().getArbGeomParams();
    IInt32GeomParam::Sample ids;
    IInt32GeomParam(arb, "ids").getExpanded(ids);
    EXPECT_EQ((*ids.getVals())[1], 9);
    EXPECT_EQ(ids.getScope(), kUniformScope);
    IV2fGeomParam uv(arb, "uv");
    ASSERT_TRUE(uv.isIndexed());
    IV2fGeomParam::Sample uvs;
    uv.getExpanded(uvs);
    ASSERT_EQ(uvs.getVals()->size(), 2u);
    EXPECT_EQ((*uvs.getVals())[1], Abc::V2f(0.25f, 0.75f));
    ICharGeomParam::Sample tags;
    ICharGeomParam(arb, "tag").getExpanded(tags);
    EXPECT_EQ((*tags.getVals())[1], -1);

    Abc::IObject m = top.getChild("m");
    EXPECT_EQ(m.getMetaData().get("note"), std::string(300, 'v'));
    Abc::ICompoundProperty props = m.getProperties();
    Abc::IInt32Property counter(props, "counter");
    ASSERT_EQ(counter.getNumSamples(), 300u);
    EXPECT_EQ(props.getPropertyHeader("counter")->getMetaData().get("note"), std::string(300, 'v'));
    EXPECT_EQ(counter.getValue(0), 0);
    EXPECT_EQ(counter.getValue(150), 450);
    EXPECT_EQ(counter.getValue(299), 897);
    Abc::IInt32ArrayProperty same(props, "same");
    ASSERT_EQ(same.getNumSamples(), 3u);
    EXPECT_EQ((*same.getValue(2))[2], 6);
    Abc::IInt32Property steps(props, "steps");
    ASSERT_EQ(steps.getNumSamples(), 4u);
    const int expected[4] = {1, 1, 2, 2};
    for (Abc::index_t i = 0; i < 4; ++i) EXPECT_EQ(steps.getValue(i), expected[i]) << i;
    auto names = Abc::IStringArrayProperty(props, "names").getValue();
    ASSERT_EQ(names->size(), 3u);
    EXPECT_EQ((*names)[2], "c");
}

namespace {
// Name, kind, type, extent and metadata of every property under a compound, nested ones included.
void describe(const Abc::ICompoundProperty& c, const std::string& skip, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < c.getNumProperties(); ++i) {
        const Abc::PropertyHeader h = c.getPropertyHeader(i);
        if (h.getName() == skip) continue;
        out.push_back(h.getName() + " " + std::to_string(int(h.getPropertyType())) + " " +
                      Alembic::Util::PODName(h.getDataType().getPod()) + "[" +
                      std::to_string(int(h.getDataType().getExtent())) + "] " + h.getMetaData().serialize());
        if (h.isCompound()) describe(Abc::ICompoundProperty(c, h.getName()), skip, out);
    }
}
std::vector<std::string> describeObject(const Abc::IObject& o, const std::string& skip = std::string()) {
    std::vector<std::string> out = {o.getMetaData().serialize()};
    describe(o.getProperties(), skip, out);
    return out;
}
}  // namespace

// The transform and curves schemas keep the properties, types and metadata Alembic 1.8.12 gives
// them: the same calls as those that wrote the library's archive describe the same objects (but
// the transform's user properties, which Alembic puts before the changed channels).
TEST(AlembicOgawa, SchemasKeepAlembicsProperties) {
    mavotest::TempDir dir;
    const std::string path = dir.file("schemas.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        OXform x(archive.getTop(), "x");
        XformSample s, t;
        s.addOp(XformOp(kTranslateOperation, kTranslateHint), Abc::V3d(1, 2, 3));
        s.addOp(XformOp(kScaleOperation, kScaleHint), Abc::V3d(2, 2, 2));
        x.getSchema().set(s);
        t.setInheritsXforms(false);
        t.addOp(XformOp(kTranslateOperation, kTranslateHint), Abc::V3d(1, 2, 4));
        t.addOp(XformOp(kScaleOperation, kScaleHint), Abc::V3d(2, 2, 2));
        x.getSchema().set(t);
        OCurves c(x, "c");
        const std::vector<Abc::V3f> p = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}};
        const std::vector<Abc::int32_t> n = {3, 4};
        const std::vector<float> w = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
        c.getSchema().set(OCurvesSchema::Sample(Abc::P3fArraySample(p), Abc::Int32ArraySample(n), kLinear,
                                                kNonPeriodic,
                                                OFloatGeomParam::Sample(Abc::FloatArraySample(w), kVertexScope)));
        Abc::OCompoundProperty arb = c.getSchema().getArbGeomParams();
        const std::vector<Abc::int32_t> ids = {7, 9};
        OInt32GeomParam(arb, "ids", false, kUniformScope, 1)
            .set(OInt32GeomParam::Sample(Abc::Int32ArraySample(ids), kUniformScope));
        const std::vector<Abc::V2f> uv = {{0.25f, 0.75f}};
        const std::vector<Abc::uint32_t> uvIndices = {0, 0};
        OV2fGeomParam(arb, "uv", true, kUniformScope, 1)
            .set(OV2fGeomParam::Sample(Abc::V2fArraySample(uv), Abc::UInt32ArraySample(uvIndices), kUniformScope));
        const std::vector<Abc::int8_t> tags = {1, -1};
        OCharGeomParam(arb, "tag", false, kUniformScope, 1)
            .set(OCharGeomParam::Sample(Abc::CharArraySample(tags), kUniformScope));
    }
    Abc::IArchive ours = openQuietly(path);
    Abc::IArchive library = openQuietly(ALEMBIC_TEST_DATA_DIR "/real-library.abc");
    ASSERT_TRUE(ours.valid());
    ASSERT_TRUE(library.valid());
    const Abc::IObject x = ours.getTop().getChild("x"), libraryX = library.getTop().getChild("x");
    EXPECT_EQ(describeObject(x), describeObject(libraryX, ".userProperties"));
    EXPECT_EQ(describeObject(x.getChild("c")), describeObject(libraryX.getChild("c")));
    ICurvesSchema::Sample ourCurves = ICurves(x.getChild("c"), Abc::kWrapExisting).getSchema().getValue();
    EXPECT_EQ(ourCurves.getType(), kLinear);
}

// Damage to a good archive is refused as a whole, with the reason: a file left open by its
// writer, another version, offsets and sizes beyond the file, a group that contains itself,
// metadata indices past the table and groups shared to name more objects than the file holds.
TEST(AlembicOgawa, DamagedArchivesAreRefused) {
    mavotest::TempDir dir;
    const std::string path = dir.file("good.abc");
    {
        Abc::OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), path);
        OCurves curves(archive.getTop(), "curves");
        const std::vector<Abc::V3f> p = {{0, 0, 0}, {0, 1, 0}};
        const std::vector<Abc::int32_t> n = {2};
        curves.getSchema().set(OCurvesSchema::Sample(Abc::P3fArraySample(p), Abc::Int32ArraySample(n)));
    }
    const OgawaFile good{mavotest::readFile(path)};
    ASSERT_TRUE(openQuietly(path).valid());
    const std::vector<std::uint64_t> root = good.group(good.root());
    ASSERT_EQ(root.size(), 6u);
    const std::uint64_t topAt = root[2];
    const std::vector<std::uint64_t> top = good.group(topAt);
    ASSERT_EQ(top.size(), 3u);
    const std::vector<std::uint64_t> geom = good.group(good.group(good.group(top[1])[0])[0]);
    ASSERT_EQ(geom.size(), 5u);  // bounds, positions, counts, basis and the headers
    const std::uint64_t positions = good.group(geom[1])[0] & ~kDataBit;

    struct Case {
        const char* what;
        std::uint64_t at;  // where an 8-byte value is replaced (0: byte 5)
        std::uint64_t value;
        const char* reason;  // alternatives split by '|'
    };
    const Case cases[] = {
        {"left open", 0, 0, "not closed"},
        {"root past the end", 8, good.bytes.size(), "past the end of the file"},
        {"a huge group", topAt, std::uint64_t(1) << 60, "run past the end"},
        {"a huge block", positions, std::uint64_t(1) << 40, "runs past the end"},
        {"a group containing itself", topAt + 16, topAt, "nest too deeply|more items than it can hold"},
        {"no metadata table", good.root() + 8 + 8 * 5, kDataBit, "metadata index"},
    };
    for (const Case& c : cases) {
        OgawaFile bad = good;
        if (c.at == 0)
            bad.bytes[5] = 0;
        else
            bad.setU64(c.at, c.value);
        mavotest::writeFile(dir.file("bad.abc"), bad.bytes);
        EXPECT_FALSE(openQuietly(dir.file("bad.abc")).valid()) << c.what;
        try {
            Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("bad.abc"));
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const Alembic::Util::Exception& e) {
            bool found = false;
            const std::string reasons = c.reason;
            for (std::size_t start = 0, end; start <= reasons.size(); start = end + 1) {
                end = reasons.find('|', start);
                if (end == std::string::npos) end = reasons.size();
                found = found || std::string(e.what()).find(reasons.substr(start, end - start)) != std::string::npos;
            }
            EXPECT_TRUE(found) << c.what << ": " << e.what();
        }
    }
    // Objects that share their children's groups: 40 levels of two children each name 2^40
    // objects in a few kilobytes. Reading them is refused, not attempted.
    {
        mavotest::writeFile(dir.file("shared.abc"), alembictest::sharedObjectsArchive(40));
        try {
            Abc::IArchive a(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("shared.abc"));
            ADD_FAILURE() << "shared groups: not refused";
        } catch (const Alembic::Util::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("more items than it can hold"), std::string::npos) << e.what();
        }
    }
    // Another format's bytes, a version this layer does not know, and every truncation.
    std::vector<std::string> bad = {"", "not an archive at all", "MavoAbc\x01" + std::string(64, '\0'),
                                    "Ogawa\xff\x00\x02" + good.bytes.substr(8),
                                    "Ogawa\xff\x00\x01" + std::string(64, '\0')};
    for (std::size_t n = 0; n < good.bytes.size(); n += 5) bad.push_back(good.bytes.substr(0, n));
    for (const std::string& bytes : bad) {
        mavotest::writeFile(dir.file("bad.abc"), bytes);
        EXPECT_FALSE(openQuietly(dir.file("bad.abc")).valid()) << bytes.size();
        EXPECT_THROW(Abc::IArchive(Alembic::AbcCoreOgawa::ReadArchive(), dir.file("bad.abc")),
                     Alembic::Util::Exception);
    }
}
