// Frames: placement of variable-size data, the misuse warnings, and the scene's operations that
// mix animated data and sub-frame samples.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Ybake/Scene.h"
#include "Ybake/YbakeDiag.h"

using namespace Ybake;

namespace {

/// Collects what the library writes to ybwarn while it lives.
struct WarnCapture {
    std::ostringstream text;
    WarnCapture() { SetWarnStream(text); }
    ~WarnCapture() { SetWarnStream(std::cerr); }
    std::size_t count(const std::string& what) const {
        std::size_t n = 0;
        const std::string s = text.str();
        for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
};

constexpr std::uint32_t kAnimVar = AttrFlags::Animated | AttrFlags::VariableSize;

struct VarScene {
    Scene scene{"frames"};
    Node* node = nullptr;
    TypedDataAttr<float>* fixedAnim = nullptr;   // 3 floats, animated
    TypedDataAttr<float>* fixedStatic = nullptr; // 2 floats, static
    TypedDataAttr<Yvec3<float>>* varA = nullptr;
    TypedDataAttr<Yvec3<float>>* varB = nullptr;
    TypedDataAttr<float>* multi = nullptr;       // variable size, multi-sample
    PackedAttr* pack = nullptr;

    VarScene() {
        scene.beginDataDescription();
        node = new Node(scene, nullptr, "xform", "n", 0, nullptr);
        fixedAnim = TypedDataAttr<float>::create(node, "fa", "fa", 3, AttrFlags::Animated, nullptr);
        fixedStatic = TypedDataAttr<float>::create(node, "fs", "fs", 2, 0, nullptr);
        varA = TypedDataAttr<Yvec3<float>>::create(node, "va", "va", 0, kAnimVar, nullptr);
        varB = TypedDataAttr<Yvec3<float>>::create(node, "vb", "vb", 0, kAnimVar, nullptr);
        multi = TypedDataAttr<float>::create(node, "ms", "ms", 0, kAnimVar | AttrFlags::SubFrames, nullptr);
        pack = PackedAttr::create(node, "pk", "pk", kAnimVar, nullptr);
        TypedDataAttr<int>::create(pack, "pi", "pi", 0, kAnimVar, nullptr);
        TypedDataAttr<double>::create(pack, "pd", "pd", 0, kAnimVar, nullptr);
        scene.endDataDescription();
    }
    void placeAll(Frame& f, std::uint32_t n) {
        f.allocateVariableSizeAttr(varA, n);
        f.allocateVariableSizeAttr(varB, n);
        f.allocateVariableSizeAttr(multi, n);
        f.allocateVariableSizeAttr(pack, n);
    }
};

}  // namespace

TEST(BakeFrame, PlacementGrowsTheVariableRegion) {
    VarScene s;
    Frame f;
    WarnCapture warn;
    ASSERT_TRUE(f.beginWrite(&s.scene, AccessAnimated));
    const std::uint32_t fixed = s.scene.getAnimatedDataSize();
    EXPECT_EQ(fixed, 12u);
    EXPECT_EQ(f.getFixedSize(), fixed);
    for (const Attr* a : {static_cast<const Attr*>(s.varA), static_cast<const Attr*>(s.varB),
                          static_cast<const Attr*>(s.multi), static_cast<const Attr*>(s.pack)})
        EXPECT_FALSE(f.isAttrAllocated(a)) << a->getLongName();
    EXPECT_TRUE(f.isAttrAllocated(s.fixedAnim));  // no entry: fixed data are always in place

    // 10 elements of 12 bytes at the start of the variable region.
    ASSERT_TRUE(f.setVariableAttr(s.varA, 10, fixed));
    EXPECT_EQ(f.getVariableSize(), 120u);
    EXPECT_EQ(f.getBufferSize(), fixed + 120u);
    EXPECT_EQ(f.getVariableAttrSize(s.varA), 10u);
    EXPECT_EQ(f.getVariableAttrOffset(s.varA), fixed);
    // Another one after it grows the frame; one inside the covered region does not shrink it.
    ASSERT_TRUE(f.setVariableAttr(s.varB, 2, fixed + 120));
    EXPECT_EQ(f.getVariableSize(), 144u);
    ASSERT_TRUE(f.setVariableAttr(s.varB, 1, fixed + 12));
    EXPECT_EQ(f.getVariableSize(), 144u);
    EXPECT_EQ(f.getFrameSize(), fixed + 144u);

    // A multi-sample attribute of 4 floats reserves a copy per sub-frame sample (2 by default).
    ASSERT_TRUE(f.setVariableAttr(s.multi, 4, fixed + 144));
    EXPECT_EQ(f.getVariableSize(), 144u + 32u);

    // Count 0 is placed at its offset and counts as placed, unless that offset is the "not placed" mark.
    ASSERT_TRUE(f.setVariableAttr(s.varA, 0, 7));
    EXPECT_TRUE(f.isAttrAllocated(s.varA));
    EXPECT_EQ(f.getVariableAttrOffset(s.varA), 7u);
    EXPECT_EQ(f.getVariableAttrSize(s.varA), 0u);
    ASSERT_TRUE(f.setVariableAttr(s.varA, 0, DataAttr::NoOffset));
    EXPECT_FALSE(f.isAttrAllocated(s.varA));
    EXPECT_EQ(f.getFrameSize(), fixed + 176u) << "an empty placement claims no room";
    EXPECT_EQ(s.varA->address(f), nullptr) << "no elements, no address";

    EXPECT_EQ(f.getVariableAttrSize(s.fixedAnim), 0u);
    EXPECT_EQ(warn.text.str(), "") << "no misuse so far";

    // endWrite names each attribute still not placed, once.
    f.endWrite();
    EXPECT_EQ(warn.count("Variable-size DataAttr(va) not allocated (internal logic issue?)"), 1u);
    EXPECT_EQ(warn.count("Variable-size PackedAttr(pk) not allocated (internal logic issue?)"), 1u);
    // The packed attribute's members are variable-size data of their own, unplaced with it.
    EXPECT_EQ(warn.count("Variable-size DataAttr(pi) not allocated"), 1u);
    EXPECT_EQ(warn.count("Variable-size DataAttr(pd) not allocated"), 1u);
    EXPECT_EQ(warn.count("not allocated"), 4u) << warn.text.str();
}

TEST(BakeFrame, AllocationFollowsTheOrderOfCalls) {
    VarScene s;
    Frame f;
    WarnCapture warn;
    f.beginWrite(&s.scene, AccessAnimated);
    s.placeAll(f, 3);
    f.endWrite();
    const std::uint32_t fixed = s.scene.getAnimatedDataSize();
    EXPECT_EQ(s.varA->getOffset(f), fixed);
    EXPECT_EQ(s.varB->getOffset(f), fixed + 36);
    EXPECT_EQ(s.multi->getOffset(f), fixed + 72);
    EXPECT_EQ(f.getVariableAttrOffset(s.pack), fixed + 72 + 24);
    // Members record the record count and their own first byte; records are 12 bytes.
    const auto* pd = static_cast<const DataAttr*>(s.pack->getAttribute(1));
    EXPECT_EQ(s.pack->getStride(), 12u);
    EXPECT_EQ(pd->getSize(f), 3u);
    EXPECT_EQ(pd->getOffset(f), fixed + 96 + 4);
    EXPECT_EQ(f.getFrameSize(), fixed + 96 + 36);
    EXPECT_EQ(warn.text.str(), "");
}

TEST(BakeFrame, MisuseIsWarnedAndLeavesTheFrameAlone) {
    VarScene s;
    WarnCapture warn;
    Frame f;
    // Before any beginWrite the placement goes on with a warning.
    f.setVariableAttr(s.varA, 1, 0);
    EXPECT_EQ(warn.count("Attempted to set variable attr (va) before calling beginDataAccess()"), 1u);

    f.beginWrite(&s.scene, AccessAnimated);
    const std::uint32_t size = f.getFrameSize();
    EXPECT_FALSE(f.setVariableAttr(s.fixedAnim, 3, 0));
    EXPECT_EQ(warn.count("Attempted to set fixed-size Attr (fa, size=3) as same variable-size (internal logic issue?)"),
              1u);
    EXPECT_FALSE(f.setVariableAttr(s.fixedAnim, 5, 0));
    EXPECT_EQ(warn.count("Attempted to set fixed-size Attr (fa, size=3) as different variable-size (5)"), 1u);
    EXPECT_FALSE(f.allocateVariableSizeAttr(s.fixedAnim, 7));
    EXPECT_EQ(warn.count("Attempted to allocate fixed-size Attr (fa, size=3) as different variable-size (7)"), 1u);
    EXPECT_EQ(f.getFrameSize(), size);
    EXPECT_EQ(f.getVariableAttrSize(s.fixedAnim), 0u);

    // An access type of 5 is reported and keeps the fixed size of the previous write.
    EXPECT_FALSE(f.beginWrite(&s.scene, static_cast<AttrAccessType>(5)));
    EXPECT_EQ(warn.count("Invalid access type (5) passed to beginFrame()"), 1u);
    EXPECT_EQ(f.getFixedSize(), s.scene.getAnimatedDataSize());
    EXPECT_FALSE(f.isAttrAccessible(s.fixedAnim));
    EXPECT_FALSE(f.isAttrAccessible(s.fixedStatic));
}

TEST(BakeFrame, PackedChildrenThatAreNoDataAreWarned) {
    // A packed attribute is checked when its node is finalised; a frame placing one before that
    // still refuses a child that holds no data.
    Scene scene("p");
    Node* n = new Node(scene, nullptr, "t", "n", 0, nullptr);
    PackedAttr* p = PackedAttr::create(n, "pk", "pk", kAnimVar, nullptr);
    TypedDataAttr<float>::create(p, "x", "x", 0, kAnimVar, nullptr);
    StringAttr::create(p, "label", "label", "text", 0, nullptr);
    WarnCapture warn;
    Frame f;
    f.beginWrite(&scene, AccessAnimated);
    EXPECT_FALSE(f.allocateVariableSizeAttr(p, 2));
    EXPECT_EQ(warn.count("Attempted to set packed non-DataAttr (label)"), 1u);
    EXPECT_EQ(f.getVariableAttrSize(p), 2u);
}

TEST(BakeFrame, AccessClearAndCopy) {
    VarScene s;
    Frame f;
    f.beginWrite(&s.scene, AccessStatic);
    EXPECT_EQ(f.getFixedSize(), 8u);
    EXPECT_TRUE(f.isAttrAccessible(s.fixedStatic));
    EXPECT_FALSE(f.isAttrAccessible(s.fixedAnim));
    f.endWrite();
    s.fixedStatic->set(f, 1, 2.5f);
    const Frame copy = f;
    EXPECT_EQ(copy.getScene(), &s.scene);
    EXPECT_EQ(s.fixedStatic->get(copy, 1), 2.5f);

    f.clear();
    EXPECT_EQ(f.getScene(), nullptr);
    EXPECT_EQ(f.getAccess(), AccessUnset);
    EXPECT_EQ(f.getFrameSize(), 0u);
    EXPECT_EQ(f.getBufferSize(), 0u);
    EXPECT_FALSE(f.isAttrAccessible(s.fixedStatic));
}

TEST(BakeFrame, SubFrameSamplesFollowTheTime) {
    // Samples at 0 and 0.5 of a frame (the defaults); the sample pair and weight follow t, and
    // weights run past [0, 1] outside the samples.
    struct Case {
        float t;
        float expected;  // samples 10 and 30 mixed with weight (t - 0) / 0.5
    };
    const Case cases[] = {{0.25f, 20.0f}, {0.9f, 46.0f}, {-0.1f, 6.0f}, {0.0f, 10.0f}, {0.5f, 30.0f}};
    for (const Case& c : cases) {
        VarScene s;
        Frame a, b;
        for (Frame* f : {&a, &b}) {
            f->beginWrite(&s.scene, AccessAnimated);
            s.placeAll(*f, 1);
            f->endWrite();
        }
        unsigned char* m = s.multi->address(a);
        ASSERT_NE(m, nullptr);
        const float samples[2] = {10.0f, 30.0f};
        std::memcpy(m, samples, sizeof samples);
        s.fixedAnim->set(a, 0, 1.0f);
        s.fixedAnim->set(b, 0, 3.0f);
        s.varA->set(a, 0, Yvec3<float>(1, 1, 1));
        s.varA->set(b, 0, Yvec3<float>(5, 5, 5));
        s.scene.interpolateAnimatedData(&a, &b, c.t);
        EXPECT_FLOAT_EQ(s.multi->get(a, 0), c.expected) << "t=" << c.t;
        EXPECT_FLOAT_EQ(s.fixedAnim->get(a, 0), 1.0f + 2.0f * c.t) << "t=" << c.t;
    }
}

TEST(BakeFrame, SubFrameSampleChoiceWithThreeSamples) {
    // Samples at 0, 0.5 and 1: t = 0.75 mixes samples 1 and 2 half and half; t = 1.5 stays on the
    // last pair with weight 2.
    VarScene s;
    s.scene.subFrameEnd = 1.0;
    s.scene.subFrameCount = 3;
    for (const auto& [t, expected] : {std::pair<float, float>{0.75f, 25.0f}, {1.5f, 70.0f}, {0.25f, 5.0f}}) {
        Frame a, b;
        for (Frame* f : {&a, &b}) {
            f->beginWrite(&s.scene, AccessAnimated);
            s.placeAll(*f, 1);
            f->endWrite();
        }
        const float samples[3] = {0.0f, 10.0f, 40.0f};
        std::memcpy(s.multi->address(a), samples, sizeof samples);
        s.scene.interpolateAnimatedData(&a, &b, t);
        EXPECT_FLOAT_EQ(s.multi->get(a, 0), expected) << "t=" << t;
    }
}

TEST(BakeFrame, DeltaOfAnimatedData) {
    VarScene s;
    Frame a, b, d, st;
    for (Frame* f : {&a, &b, &d}) {
        f->beginWrite(&s.scene, AccessAnimated);
        s.placeAll(*f, 1);
        f->endWrite();
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        s.fixedAnim->set(a, i, 1.0f + i);
        s.fixedAnim->set(b, i, 10.0f * (i + 1));
        s.fixedAnim->set(d, i, -99.0f);
    }
    s.scene.deltaAnimatedData(&d, &a, &b);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.fixedAnim->get(d, i), 10.0f * (i + 1) - (1.0f + i));
    // Applying the delta with weight 1 to a gives b back.
    s.scene.blendDeltaAnimatedData(&a, &d, 1.0f);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.fixedAnim->get(a, i), s.fixedAnim->get(b, i));
}

TEST(BakeScene, DefaultVersionTextsAndTagKeys) {
    EXPECT_EQ(Scene::getDefaultToolVersionString(), getVersionString(1));
    EXPECT_EQ(Scene::getDefaultFormatVersionString(), "3.5");
    Scene s("shot");
    EXPECT_EQ(s.getFormatVersionString(), Scene::getDefaultFormatVersionString());
    EXPECT_EQ(s.getToolVersionString(), Scene::getDefaultToolVersionString());
    s.setApplication("maya");
    EXPECT_EQ(s.getUserTags().getTag(Scene::kTagName), "shot");
    EXPECT_EQ(s.getUserTags().getTag(Scene::kTagApplication), "maya");
    EXPECT_EQ(std::string(Scene::kTagName), "name");
    EXPECT_EQ(std::string(Scene::kTagApplication), "application");
}

TEST(BakeFrame, FixedSizeDataMixBetweenFramesWhateverTheirFlags) {
    // The sample flag means something only for variable-size data; fixed-size data carrying it
    // still mix between the two frames.
    Scene s("flags");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    auto* a = TypedDataAttr<float>::create(n, "a", "a", 2, AttrFlags::Animated | AttrFlags::SubFrames, nullptr);
    s.endDataDescription();
    Frame x, y;
    for (Frame* f : {&x, &y}) {
        f->beginWrite(&s, AccessAnimated);
        f->endWrite();
    }
    a->set(x, 1, 2.0f);
    a->set(y, 1, 6.0f);
    s.interpolateAnimatedData(&x, &y, 0.25f);
    EXPECT_FLOAT_EQ(a->get(x, 1), 3.0f);
}
