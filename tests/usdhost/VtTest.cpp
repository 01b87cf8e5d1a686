// Vt: copy-on-write arrays, type-erased values with casts, dictionaries.
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Exercises the value types below Sdf, each test standing alone with its own data. The array tests
// watch when a shared buffer is detached, how added elements are constructed and what threads see.
// The value tests go through type queries, streaming, the error for a wrong type and numeric
// casts. The dictionary tests cover colon-separated paths and merging a strong dictionary over a
// weak one.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(VtArrayTest, CopiesShareUntilOneIsWritten) {
    VtIntArray a = {1, 2, 3};
    VtIntArray b = a;
    EXPECT_TRUE(a.IsIdentical(b));
    // The const reference is needed: subscripting a non-const array counts as a write and would
    // detach b even when the element is merely read.
    const VtIntArray &cb = b;
    EXPECT_EQ(cb[1], 2);
    EXPECT_TRUE(a.IsIdentical(b)) << "const reads do not detach";
    // The write gives b a buffer of its own first, so a keeps 2 at this index.
    b[1] = 20;
    EXPECT_FALSE(a.IsIdentical(b));
    EXPECT_EQ(a, (VtIntArray{1, 2, 3}));
    EXPECT_EQ(b, (VtIntArray{1, 20, 3}));
    VtIntArray c = b;
    c.push_back(4);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(c.size(), 4u);
    // Shrinking is a write too: d detaches and c keeps its four elements.
    VtIntArray d = c;
    d.resize(2);
    EXPECT_EQ(d, (VtIntArray{1, 20}));
    EXPECT_EQ(c.size(), 4u);
    d.erase(d.begin());
    EXPECT_EQ(d, (VtIntArray{20}));
    d.clear();
    EXPECT_TRUE(d.empty());
    // Clearing leaves no buffer at all, not just a size of zero.
    EXPECT_EQ(d.cdata(), nullptr);
    // Parentheses choose the count and value form; braces would list elements, as on the next
    // line.
    VtFloatArray filled(3, 1.5f);
    EXPECT_EQ(filled, (VtFloatArray{1.5f, 1.5f, 1.5f}));
    std::vector<double> src = {1, 2};
    VtDoubleArray fromIt(src.begin(), src.end());
    EXPECT_EQ(fromIt.size(), 2u);
    std::ostringstream out;
    out << a;
    EXPECT_EQ(out.str(), "[1, 2, 3]");
}

TEST(VtArrayTest, ThreadsWritingTheirOwnCopiesOfSharedElementsDoNotInterfere) {
    VtVec3fArray shared(1000, GfVec3f(1, 2, 3));
    constexpr int kThreads = 8;
    std::vector<VtVec3fArray> results(kThreads);
    std::vector<std::thread> threads;
    // The copy is captured while the thread is being created, so each one starts out sharing the
    // buffer. "mutable" lets the lambda write to its copy, and t is captured by value because the
    // loop goes on changing it.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t, copy = shared]() mutable {
            // The first write detaches the copy, the remaining ones stay in the thread's own
            // buffer.
            for (size_t i = 0; i < copy.size(); ++i)
                copy[i][0] = float(t);
            // The vector was sized beforehand and each thread assigns just its own slot, so
            // nothing is reallocated and no lock is needed. The results are read after the joins.
            results[t] = copy;
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        // The last element shows that the loop ran to the end. Component 2 was never written, so
        // its 3 must have come along when the elements were copied.
        EXPECT_EQ(results[t][999][0], float(t));
        EXPECT_EQ(results[t][999][2], 3.0f);
    }
    EXPECT_EQ(shared[0], GfVec3f(1, 2, 3));
}

// The fill form hands the function exactly the added, unconstructed range; kept elements stay,
// a shared array is detached first, and shrinking calls nothing.
TEST(VtArrayTest, ResizeWithAFillFunctionConstructsOnlyTheAddedElements) {
    // Without a default constructor, growing by resize(n) could not make the new elements; the
    // fill form has to construct them.
    struct Counted {
        int value;
        explicit Counted(int v) : value(v) {}
    };
    VtArray<std::string> words = {"a", "b"};
    const VtArray<std::string> shared = words;
    std::vector<std::ptrdiff_t> calls;
    // The range is raw memory, so elements are built with placement new; assigning would use
    // strings that do not exist yet. Growing from 2 to 5 hands over three slots, filled with 'c' +
    // 0, 1 and 2.
    words.resize(5, [&](std::string *first, std::string *last) {
        calls.push_back(last - first);
        for (std::string *q = first; q != last; ++q) ::new (static_cast<void *>(q)) std::string(1, char('c' + (q - first)));
    });
    EXPECT_EQ(calls, std::vector<std::ptrdiff_t>{3});
    EXPECT_EQ(words, (VtArray<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(shared, (VtArray<std::string>{"a", "b"})) << "the shared copy keeps its elements";
    // A call would append -1 to the list, which the size check below would notice.
    words.resize(1, [&](std::string *, std::string *) { calls.push_back(-1); });
    EXPECT_EQ(words, (VtArray<std::string>{"a"}));
    EXPECT_EQ(calls.size(), 1u) << "shrinking adds nothing to fill";

    // An element type without a default constructor, grown from empty.
    VtArray<Counted> counted;
    // Each value is ten times its offset in the added range, which starts at index 0 for an empty
    // array: 0, 10, 20, 30.
    counted.resize(4, [](Counted *first, Counted *last) {
        for (Counted *q = first; q != last; ++q) ::new (static_cast<void *>(q)) Counted(int(q - first) * 10);
    });
    ASSERT_EQ(counted.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counted[std::size_t(i)].value, i * 10);
    counted.resize(2, [](Counted *, Counted *) { ADD_FAILURE() << "nothing to fill when shrinking"; });
    EXPECT_EQ(counted.size(), 2u);

    // A value fills through assign, which replaces every element; resize keeps the ones that
    // remain and value-initializes the rest.
    VtFloatArray values{9.0f};
    const float two = 2.0f;
    // The 9 is gone afterwards. The resize that follows keeps both twos and appends a zero.
    values.assign(2, two);
    EXPECT_EQ(values, (VtFloatArray{2.0f, 2.0f}));
    values.resize(3);
    EXPECT_EQ(values, (VtFloatArray{2.0f, 2.0f, 0.0f}));
}

TEST(VtValueTest, HoldsQueriesAndCompares) {
    VtValue empty;
    EXPECT_TRUE(empty.IsEmpty());
    VtValue v(3.5f);
    EXPECT_TRUE(v.IsHolding<float>());
    EXPECT_FALSE(v.IsHolding<double>());
    EXPECT_EQ(v.Get<float>(), 3.5f);
    EXPECT_EQ(v, VtValue(3.5f));
    EXPECT_NE(v, VtValue(3.5)) << "different types are never equal";
    EXPECT_TRUE(v == 3.5f);
    EXPECT_EQ(v.GetHash(), VtValue(3.5f).GetHash());
    // A string literal is stored as std::string, not as a pointer to characters.
    VtValue s("text");
    EXPECT_TRUE(s.IsHolding<std::string>());
    EXPECT_EQ(s.Get<std::string>(), "text");
    VtValue arr(VtVec3fArray{GfVec3f(1, 2, 3)});
    EXPECT_TRUE(arr.IsArrayValued());
    EXPECT_EQ(arr.GetArraySize(), 1u);
    EXPECT_EQ(arr.GetElementTypeid(), typeid(GfVec3f));
    EXPECT_FALSE(v.IsArrayValued());
    // No cast is tried: the value holds the float 3.5, so asking for an int gives the default 7,
    // not 3.
    EXPECT_EQ(v.GetWithDefault<int>(7), 7);

    struct NameCase {
        VtValue value;
        const char *name;
    };
    // Names come without namespaces for strings and Gf types, an array spells out its element
    // type, and the half type shows its underlying class.
    const NameCase names[] = {
        {VtValue(1), "int"},
        {VtValue(std::string("s")), "string"},
        {VtValue(TfToken("t")), "TfToken"},
        {VtValue(GfVec3f()), "GfVec3f"},
        {VtValue(VtVec3fArray()), "VtArray<GfVec3f>"},
        {VtValue(GfHalf(1.0f)), "pxr_half::half"},
        {VtValue(VtDictionary()), "VtDictionary"},
        {VtValue(GfMatrix4d(1)), "GfMatrix4d"},
    };
    for (const auto &c : names)
        EXPECT_EQ(c.value.GetTypeName(), c.name);
    EXPECT_EQ(VtValue(1).GetType(), TfType::Find<int>());

    std::string source("taken");
    VtValue moved = VtValue::Take(source);
    EXPECT_EQ(moved.Get<std::string>(), "taken");
    // Remove hands out the held object and leaves the VtValue empty, unlike Get.
    EXPECT_EQ(moved.Remove<std::string>(), "taken");
    EXPECT_TRUE(moved.IsEmpty());
}

// A held map of samples streams entry by entry; it used to stream by turning itself into a VtValue that
// held the map again, without end.
TEST(VtValueTest, AHeldMapOfValuesStreamsItsEntries) {
    std::map<double, VtValue> samples;
    samples[1.0] = VtValue(2.5);
    samples[3.0] = VtValue(std::string("x"));
    std::ostringstream out;
    // Entries follow the map's key order, each as "<key: value>" with the value streamed by its
    // own type, so 2.5 and x stand side by side.
    out << VtValue(samples);
    EXPECT_EQ(out.str(), "< <1: 2.5> <3: x> >");
    std::ostringstream empty;
    empty << VtValue(std::map<double, VtValue>());
    EXPECT_EQ(empty.str(), "< >");
}

TEST(VtValueTest, WrongTypeGetPostsACodingErrorAndGivesADefault) {
    TfErrorMark mark;
    VtValue v(1);
    // A Get of the wrong type still returns something usable, a default string, besides posting
    // the error.
    EXPECT_EQ(v.Get<std::string>(), "");
    ASSERT_FALSE(mark.IsClean());
    // The message puts the requested type's name in quotes, which tells the caller what was asked
    // for.
    EXPECT_NE(mark.begin()->GetCommentary().find("'string'"), std::string::npos) << mark.begin()->GetCommentary();
    mark.Clear();
}

TEST(VtValueTest, CastsConvertNumbersInRangeAndPrecisionFamilies) {
    EXPECT_EQ(VtValue::Cast<double>(VtValue(3)), VtValue(3.0));
    EXPECT_EQ(VtValue::Cast<int>(VtValue(2.9)), VtValue(2)) << "toward zero";
    EXPECT_EQ(VtValue::Cast<int>(VtValue(-2.9)), VtValue(-2));
    // A number that does not fit is neither clamped nor wrapped: 300 for an unsigned char, -1 for
    // an unsigned int and NaN for an int give an empty value. 255, the largest that fits, still
    // converts.
    EXPECT_TRUE(VtValue::Cast<unsigned char>(VtValue(300)).IsEmpty());
    EXPECT_TRUE(VtValue::Cast<unsigned int>(VtValue(-1)).IsEmpty());
    EXPECT_TRUE(VtValue::Cast<int>(VtValue(std::nan(""))).IsEmpty());
    EXPECT_EQ(VtValue::Cast<unsigned char>(VtValue(255)), VtValue((unsigned char)255));
    // Casting to bool tests for nonzero; truncating first would turn 0.5 into false.
    EXPECT_EQ(VtValue::Cast<bool>(VtValue(0.5)), VtValue(true));
    EXPECT_EQ(VtValue::Cast<GfVec3d>(VtValue(GfVec3f(1, 2, 3))), VtValue(GfVec3d(1, 2, 3)));
    EXPECT_EQ(VtValue::Cast<float>(VtValue(GfHalf(0.5f))), VtValue(0.5f));
    VtValue arr(VtVec3fArray{GfVec3f(1, 2, 3), GfVec3f(4, 5, 6)});
    // An array is converted element by element to the other precision.
    VtValue cast = VtValue::Cast<VtVec3dArray>(arr);
    ASSERT_TRUE(cast.IsHolding<VtVec3dArray>());
    EXPECT_EQ(cast.Get<VtVec3dArray>()[1], GfVec3d(4, 5, 6));
    EXPECT_TRUE(VtValue::Cast<GfVec3d>(VtValue(std::string("x"))).IsEmpty());
    EXPECT_EQ(VtValue::Cast<TfToken>(VtValue(std::string("x"))), VtValue(TfToken("x")));
    VtValue v(1);
    EXPECT_TRUE(v.CanCast<float>());
    // The member form changes v in place, whereas the static form used above returns a new value.
    v.Cast<float>();
    EXPECT_TRUE(v.IsHolding<float>());
}

TEST(VtDictionaryTest, PathsReachIntoNestedDictionaries) {
    VtDictionary d;
    // The dictionaries "a" and "b" do not exist yet and are made on the way.
    d.SetValueAtPath("a:b:c", VtValue(1));
    d.SetValueAtPath("a:x", VtValue(std::string("y")));
    const VtValue *c = d.GetValueAtPath("a:b:c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*c, VtValue(1));
    EXPECT_EQ(d.GetValueAtPath("a:b:zz"), nullptr);
    EXPECT_EQ(d.GetValueAtPath("a:x:deeper"), nullptr) << "a string is not a dictionary to descend into";
    EXPECT_TRUE(VtDictionaryIsHolding<VtDictionary>(d, "a"));
    // "c" was the sole entry of "b", so "b" goes with it; "a" stays because it still holds "x".
    d.EraseValueAtPath("a:b:c");
    EXPECT_EQ(d.GetValueAtPath("a:b"), nullptr) << "emptied nested dictionaries go too";
    EXPECT_NE(d.GetValueAtPath("a:x"), nullptr);
    d.SetValueAtPath("a:x:y", VtValue(2));
    EXPECT_EQ(*d.GetValueAtPath("a:x:y"), VtValue(2)) << "a value on the way is replaced by a dictionary";
}

TEST(VtDictionaryTest, OverComposesStrongOverWeak) {
    VtDictionary strong{{"a", VtValue(1)}, {"n", VtValue(VtDictionary{{"p", VtValue(1)}})}};
    VtDictionary weak{{"a", VtValue(2.5)}, {"b", VtValue(3)}, {"n", VtValue(VtDictionary{{"q", VtValue(2)}})}};
    // Merging looks at the top level only: strong's "n" replaces weak's as a whole, which leaves
    // just "p".
    VtDictionary flat = VtDictionaryOver(strong, weak);
    EXPECT_EQ(flat["a"], VtValue(1));
    EXPECT_EQ(flat["b"], VtValue(3));
    EXPECT_EQ(flat["n"].Get<VtDictionary>().size(), 1u);
    // The recursive form merges the two "n" dictionaries as well, so both "p" and "q" are there.
    VtDictionary deep = VtDictionaryOverRecursive(strong, weak);
    EXPECT_EQ(deep["n"].Get<VtDictionary>().size(), 2u);
    // With the last argument true, the int 1 is cast to double because weak holds 2.5 under the
    // same key.
    VtDictionary coerced = VtDictionaryOver(strong, weak, true);
    EXPECT_EQ(coerced["a"], VtValue(1.0)) << "the strong value takes the weak value's type";
    VtDictionary into = weak;
    // The pointer form writes into its second argument, which plays the weak part and is
    // overwritten, hence the copy.
    VtDictionaryOver(strong, &into);
    EXPECT_EQ(into, flat);
}

}  // namespace
