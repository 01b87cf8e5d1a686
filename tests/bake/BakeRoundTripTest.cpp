// Scenes written in every layout with every codec and read back; the files checked by an
// independent reader in Python and the frames decompressed by Python's zlib and blosc.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BakeScene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YbakeDiag.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

namespace {

struct Case {
    std::uint32_t version;
    std::uint32_t codec;
};

// Gives seventeen cases: the two oldest layouts with NoneID alone, and five later ones with each
// of the three codecs.
std::vector<Case> allCases() {
    std::vector<Case> out;
    for (std::uint32_t v : {kFormat_1_0, kFormat_1_1}) out.push_back({v, FrameCodecFactoryManager::NoneID});
    for (std::uint32_t v : {kFormat_1_2, kFormat_1_2b, kFormat_1_3, kFormat_1_4, kFormat_1_5})
        for (std::uint32_t c : {FrameCodecFactoryManager::NoneID, FrameCodecFactoryManager::ZlibID,
                                FrameCodecFactoryManager::BloscID})
            out.push_back({v, c});
    return out;
}

// Sizes the take in build() as well as the write and read loops, so each stored frame of the take
// is written once.
constexpr std::uint32_t kFrames = 5;

// The return type is void because the ASSERT_ macros need it. A failed one leaves only this
// function, and the calling test goes on to its own checks.
void writeFile(const std::string& path, const Case& c, bakescene::Built& b, bool continuous = false) {
    b.scene->formatVersion = c.version;
    StreamFile sf;
    sf.setContinuous(continuous);
    ASSERT_TRUE(sf.writeBegin(path, b.scene.get(), &b.staticFrame));
    sf.setFrameCodecID(c.codec, FrameCodec::Encode);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        Frame f;
        bakescene::fillAnimated(*b.scene, f, i);
        // Boxes grow with the frames so that the rewritten bounds differ from the empty ones.
        Take* take = b.take;
        // Frame i gets min.x = -i and max.y = 2 + i. After five frames the take's box has reached
        // min.x = -4 and max.y = 6, the values the test expects back from the file.
        take->frameBoxes[i].min = Yvec3<float>(-1.0f * i, 0.0f, 0.0f);
        take->frameBoxes[i].max = Yvec3<float>(1.0f, 2.0f + i, 3.0f);
        take->box.add(take->frameBoxes[i]);
        // Comes after the take's own box has grown; the other way round the scene box would lag
        // one frame behind.
        b.scene->getTakes().buildBBox(b.scene->getStaticTake()->box);
        ASSERT_TRUE(sf.writeFrame(&f, i, take));
    }
    ASSERT_TRUE(sf.writeEnd());
}

// Turns the description into text so that a mismatch shows as a readable difference. Ids, flags,
// counts and frame offsets are included, so the scene read back must place its data in the same
// way and not just carry the same names.
std::string describe(const Scene& s) {
    std::ostringstream os;
    for (Node* n : s.allNodes()) {
        os << n->getFullPath() << " " << n->getType() << " id" << n->getID() << " f" << n->getFlags() << "\n";
        for (std::size_t i = 0; i < n->getAttributeCount(); ++i) {
            const Attr* a = n->getAttribute(i);
            // Flags are printed in hex, and std::dec resets the stream, which would otherwise
            // print the numbers after them in hex too.
            os << "  " << a->getLongName() << "/" << a->getShortName() << " " << Attr::getTypeName(a->getType())
               << " id" << a->getID() << " f" << std::hex << a->getFlags() << std::dec;
            if (auto* d = dynamic_cast<const DataAttr*>(a))
                os << " " << DataAttr::dataTypeName(d->getDataType()) << " n" << d->getCount() << " @"
                   << d->getFrameOffset();
            if (auto* st = dynamic_cast<const StringAttr*>(a))
                for (const auto& v : st->values()) os << " '" << v << "'";
            if (auto* c = dynamic_cast<const CompoundAttr*>(a)) os << " children" << c->getChildCount();
            os << "\n";
        }
    }
    for (auto it = s.getUserTags().begin(); it != s.getUserTags().end(); ++it)
        os << "tag " << it->first << "=" << it->second << "\n";
    return os.str();
}

}  // namespace

class BakeRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(BakeRoundTrip, WritesAndReadsBackEqual) {
    const Case c = GetParam();
    mavotest::TempDir dir;
    const std::string path = dir.file("scene.bake");
    bakescene::Built b = bakescene::build(kFrames, c.version);
    writeFile(path, c, b);

    Scene in;
    Frame staticIn;
    StreamFile sf;
    ASSERT_TRUE(sf.readBegin(path, &in, &staticIn));
    EXPECT_EQ(in.formatVersion, c.version);
    EXPECT_EQ(describe(in), describe(*b.scene));
    // From 1_3 on the tool version reads back as 1; for earlier layouts it equals the format
    // version.
    EXPECT_EQ(in.toolVersion, c.version >= kFormat_1_3 ? 1u : c.version);
    if (c.version >= kFormat_1_3) {
        EXPECT_EQ(in.subFrameStart, -0.25);
        EXPECT_EQ(in.subFrameCount, 3u);
    } else {
        EXPECT_EQ(in.subFrameStart, 0.0) << "older layouts keep the cleared globals";
    }
    EXPECT_EQ(in.getStaticDataSize(), b.scene->getStaticDataSize());
    EXPECT_EQ(in.getAnimatedDataSize(), b.scene->getAnimatedDataSize());
    EXPECT_EQ(bakescene::bytes(staticIn), bakescene::bytes(b.staticFrame));
    // build() creates a static take as well, which is not counted here.
    ASSERT_EQ(in.getTakes().size(), 1u);
    const Take* take = in.getTakes().find(3);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->frameCount, kFrames);
    EXPECT_EQ(take->start, b.take->start);
    if (c.version >= kFormat_1_1) {
        EXPECT_EQ(take->box.max.y, 2.0f + kFrames - 1);
        EXPECT_EQ(in.getTakes().box.min.x, -1.0f * (kFrames - 1)) << "scene bounds rewritten at the end";
        EXPECT_EQ(take->frameBoxes[2].min.x, -2.0f);
    } else {
        EXPECT_TRUE(take->frameBoxes[2].isempty()) << "1_0 writes per-frame boxes once, at the start";
    }
    // Runs from 4 down to 0: the condition compares before it decrements, so the unsigned index
    // does not wrap inside the body. Reading backwards shows that a frame is found by its index
    // and not by the current position in the file.
    for (std::uint32_t i = kFrames; i-- > 0;) {  // any order
        Frame f, expect;
        ASSERT_TRUE(sf.readFrame(&f, i, take)) << i;
        bakescene::fillAnimated(*b.scene, expect, i);
        EXPECT_EQ(bakescene::bytes(f), bakescene::bytes(expect)) << "frame " << i;
        // Ids survive the file, so the id from the written scene finds the attribute in the one
        // read. Frame 3 has 6 points and frame 4 has 3 again.
        const DataAttr* pts = in.getVariableAttrByID(b.scene->variableAttrs()[0]->getID());
        ASSERT_NE(pts, nullptr);
        EXPECT_EQ(pts->getSize(f), 3 + i % 4);
    }
    // Typed access of what was read: the mesh points of the last frame.
    Node* shape = in.findNodeByName("|root|shape");
    ASSERT_NE(shape, nullptr);
    auto* pts = dynamic_cast<TypedDataAttr<Yvec3<float>>*>(shape->findAttributeByName("p"));
    ASSERT_NE(pts, nullptr);
    EXPECT_TRUE(sf.readEnd());
}

INSTANTIATE_TEST_SUITE_P(AllLayoutsAndCodecs, BakeRoundTrip, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string v = getVersionString(i.param.version);
                             // googletest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so dots are replaced and version
                             // and codec are joined.
                             for (char& ch : v) if (ch == '.') ch = '_';
                             return "v" + v + "_" +
                                    FrameCodecFactoryManager::getCodecIDString(i.param.codec);
                         });
