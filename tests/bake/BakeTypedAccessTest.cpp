// Typed access to a data attribute's elements: addresses, strided iterators, sub-frame blocks,
// writes and copies between attributes and frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Ybake/Scene.h"

using namespace Ybake;

namespace {
std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        // Every exception of the library is caught by its common base.
        return e.what();
    }
    return "(nothing thrown)";
}
}  // namespace

TEST(BakeTypedAccess, AddressesBytesAndIterators) {
    Scene s("access");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    TypedDataAttr<float>::create(n, "pad", "pad", 6, 0, nullptr);
    auto* v = TypedDataAttr<Yvec3<float>>::create(n, "v", "v", 5, 0, nullptr);
    auto* var = TypedDataAttr<int>::create(n, "var", "var", 9, AttrFlags::VariableSize, nullptr);
    s.endDataDescription();

    Frame never;
    EXPECT_EQ(v->getVoidData(&never), nullptr) << "a frame never laid out has no addresses";
    EXPECT_FALSE(!!v->getData(&never).address());

    Frame f;
    f.beginWrite(&s, AccessStatic);
    f.endWrite();
    EXPECT_EQ(v->getSize(&f), 5u);
    EXPECT_EQ(v->getOffset(&f), 24u);
    EXPECT_EQ(v->getBytes(&f), 60u);
    EXPECT_EQ(v->getVoidData(&f), f.getData() + 24);
    const auto b = v->begin(&f), e = v->end(&f);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(e.address()) - reinterpret_cast<const unsigned char*>(b.address()),
              60);
    // Writes through the iterator land where get() reads them.
    int i = 0;
    for (auto it = v->begin(&f); it < e; ++it, ++i) *it = Yvec3<float>(float(i), 2.0f * i, 0.0f);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(v->get(f, 3).y, 6.0f);
    EXPECT_EQ(v->getData(static_cast<const Frame*>(&f))[4].x, 4.0f);
    EXPECT_EQ(static_cast<const Yvec3<float>*>(v->getData(static_cast<const Frame*>(&f))), v->getVoidData(&f));

    // A variable-size attribute the frame records nothing for.
    EXPECT_EQ(var->getSize(&f), 0u);
    EXPECT_EQ(var->getOffset(&f), 0u);
    EXPECT_EQ(var->getVoidData(&f), nullptr);
    EXPECT_TRUE(!var->getData(&f));
    EXPECT_EQ(var->begin(&f).address(), var->end(&f).address());
}

TEST(BakeTypedAccess, PackedMembersStrideByRecord) {
    Scene s("packed");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    PackedAttr* p = PackedAttr::create(n, "rec", "rec", 0, nullptr);
    auto* pos = TypedDataAttr<Yvec3<float>>::create(p, "p", "p", 3, 0, nullptr);
    auto* w = TypedDataAttr<float>::create(p, "w", "w", 3, 0, nullptr);
    PackedAttr* lone = PackedAttr::create(n, "one", "one", 0, nullptr);
    auto* only = TypedDataAttr<float>::create(lone, "o", "o", 2, 0, nullptr);
    auto* flat = TypedDataAttr<float>::create(n, "flat", "flat", 3, 0, nullptr);
    s.endDataDescription();
    Frame f;
    f.beginWrite(&s, AccessStatic);
    f.endWrite();

    EXPECT_EQ(w->getData(&f).stride(), 16u);
    EXPECT_EQ(w->getBytes(&f), 12u);
    EXPECT_EQ(w->getVoidData(&f), static_cast<unsigned char*>(pos->getVoidData(&f)) + 12);
    EXPECT_EQ(thrownText([&] { w->getVoidData(&f, 0); }),
              "Programmer exception! unsafe conversion of packed TypedDataAttr::iterator (stride 16) to "
              "pointer-to-TypedDataAttr::value_type (sizeof 4)");
    EXPECT_EQ(thrownText([&] { w->getVoidData(static_cast<const Frame*>(&f), 0); }),
              "Programmer exception! unsafe conversion of packed TypedDataAttr::const_iterator (stride 16) to "
              "pointer-to-const-TypedDataAttr::value_type (sizeof 4)");
    // A record of one member is a plain array.
    EXPECT_EQ(only->getData(&f).stride(), 4u);
    EXPECT_EQ(only->getVoidData(&f, 0), only->getVoidData(&f));

    // Gathering a packed member into a plain run.
    for (unsigned k = 0; k < 3; ++k) w->setData(&f, 0.5f + k, k);
    flat->copy(&f, w, &f);
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(flat->get(f, k), 0.5f + k);
    // And scattering back into the records leaves the other member alone.
    pos->setData(&f, Yvec3<float>(7, 8, 9), 1);
    for (unsigned k = 0; k < 3; ++k) flat->setData(&f, 10.0f * k, k);
    w->copy(&f, flat, &f);
    EXPECT_EQ(w->get(f, 2), 20.0f);
    EXPECT_EQ(pos->get(f, 1).z, 9.0f);
}

TEST(BakeTypedAccess, SubFrameBlocks) {
    Scene s("sub");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    auto* m = TypedDataAttr<int>::create(
        n, "m", "m", 0, AttrFlags::Animated | AttrFlags::VariableSize | AttrFlags::SubFrames, nullptr);
    s.endDataDescription();
    Frame f;
    f.beginWrite(&s, AccessAnimated);
    f.allocateVariableSizeAttr(m, 4);
    f.endWrite();
    for (int k = 0; k < 8; ++k) m->getData(&f)[k] = -1;
    m->setData(&f, 42, 2, 1);
    EXPECT_EQ(m->getData(&f)[6], 42) << "element 2 of sub-frame 1";
    EXPECT_EQ(*m->begin(&f, 1).offsetPointer(2), 42);
    EXPECT_EQ(m->end(&f, 1).address(), m->getData(&f).offsetPointer(8));
    // Sub-frame 2 does not exist in a frame of two samples.
    EXPECT_THROW(m->getData(&f, 2), InternalException);
    EXPECT_THROW(m->setData(&f, 1, 0, 2), InternalException);
    EXPECT_THROW(m->setData(&f, 1, 4, 0), InternalException);
}

TEST(BakeTypedAccess, CopyChecksTypesAndCounts) {
    Scene s("copy");
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    auto* f3 = TypedDataAttr<float>::create(n, "f3", "f3", 3, 0, nullptr);
    auto* f4 = TypedDataAttr<float>::create(n, "f4", "f4", 4, 0, nullptr);
    auto* i4 = TypedDataAttr<int>::create(n, "i4", "i4", 4, 0, nullptr);
    auto* e0 = TypedDataAttr<float>::create(n, "e0", "e0", 0, 0, nullptr);
    auto* e1 = TypedDataAttr<float>::create(n, "e1", "e1", 0, 0, nullptr);
    s.endDataDescription();
    Frame f;
    f.beginWrite(&s, AccessStatic);
    f.endWrite();
    const auto fill = [&] {
        for (unsigned k = 0; k < 3; ++k) f3->set(f, k, 1.0f + k);
        for (unsigned k = 0; k < 4; ++k) f4->set(f, k, 10.0f + k);
        for (unsigned k = 0; k < 4; ++k) i4->set(f, k, 100 + static_cast<int>(k));
    };

    fill();
    EXPECT_EQ(thrownText([&] { f4->copy(&f, f3, &f); }),
              "TypedDataAttr::copy() size mismatch on '|n.f4': source too small");
    EXPECT_EQ(f4->get(f, 2), 3.0f);
    EXPECT_EQ(f4->get(f, 3), 13.0f) << "nothing beyond the source's elements";

    fill();
    EXPECT_EQ(thrownText([&] { f3->copy(&f, f4, &f); }),
              "TypedDataAttr::copy() size mismatch on '|n.f3': destination too small");
    EXPECT_EQ(f3->get(f, 2), 12.0f);

    fill();
    EXPECT_EQ(thrownText([&] { f4->copy(&f, i4, &f); }), "TypedDataAttr::copy() type mismatch on '|n.f4': Float != Int");
    EXPECT_EQ(f4->get(f, 0), 10.0f) << "nothing written";

    EXPECT_NO_THROW(e0->copy(&f, e1, &f));

    // A duplicate has the names, count and flags, and no frame offset until a description places it.
    auto* d = static_cast<TypedDataAttr<float>*>(f4->duplicate(n));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getCount(), 4u);
    EXPECT_EQ(d->getLongName(), "f4");
    EXPECT_EQ(d->getFrameOffset(), DataAttr::NoOffset);
}
