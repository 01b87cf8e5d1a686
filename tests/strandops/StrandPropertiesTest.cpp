// Strand properties on grooms alone: values as flat numbers and texts, clone, flood, length, ranking,
// and the transfer between grooms with its nearest-strand votes checked by brute force.
#include <gtest/gtest.h>

#include <mavotest/OmpThreads.h>

#include <cmath>
#include <limits>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandProperties.h"

using namespace YMavoStrandProperties;

namespace {

// Each row gives a text, the count of numbers asked for and whether they are meant as integers,
// then the expected verdict and values. Integers are cut toward zero, so 1.9 and -1.9 become 1 and
// -1. An empty text is refused for one number but accepted for none.
TEST(StrandPropertyText, NumbersAreReadAsStrtodReadsThemAndShortTextsAreRefused) {
    struct Row {
        const char* text;
        std::size_t count;
        bool integer;
        bool ok;
        std::vector<double> values;
    };
    const Row rows[] = {
        {"1 2 3", 3, false, true, {1, 2, 3}},
        {"1 2 3 4", 3, false, true, {1, 2, 3}},  // extra numbers are ignored
        {"1 2", 3, false, false, {}},
        {"1.9 -1.9 7", 3, true, true, {1, -1, 7}},
        {"  0.5e1\t-2.25", 2, false, true, {5, -2.25}},
        {"1 x 3", 3, false, false, {}},
        {"", 1, false, false, {}},
        {"", 0, false, true, {}},
        {"1e300", 1, true, false, {}},  // no 32-bit integer
        {"nan", 1, true, false, {}},
        {"inf 1", 2, false, true, {std::numeric_limits<double>::infinity(), 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The stale 42 makes the comparison below also check clearing: a refused row expects an
        // empty vector, so leftovers from before the call would fail it.
        std::vector<double> out{42};
        EXPECT_EQ(parseNumbers(row.text, row.count, row.integer, out), row.ok);
        EXPECT_EQ(out, row.values);
    }
    // A count far past the text is refused before any reading.
    std::vector<double> out;
    // 2^40 doubles would take 8 TiB, so reserving room by the count before looking at the text
    // would fail here.
    EXPECT_FALSE(parseNumbers("1 2", std::size_t(1) << 40, false, out));
}

class PropertyFur : public ::testing::Test {
protected:
    // The strand count is asserted because the tests below hard-code sizes that follow from it,
    // such as 30 numbers for ten strands of three components.
    void SetUp() override {
        furtest::setGrid(fur, 3, 3);
        furtest::grow(fur, 10);
        ASSERT_EQ(fur.numStrands(), 10u);
    }
    YMavoFur fur{nullptr, 5};
};

TEST_F(PropertyFur, AddedPropertiesExchangeValuesInTheirForms) {
    YMavoStrandAttributes& t = fur.attributes();
    unsigned int id = 99;
    // Type names must match exactly: a capital letter, a shortened name, an empty one and a
    // trailing space are each refused.
    for (const char* bad : {"Float", "vec", "", "int "}) EXPECT_FALSE(typeIdFromName(bad, id)) << bad;
    ASSERT_TRUE(typeIdFromName("float", id));
    Attribute* a = addProperty(t, "A", id, 3, fur.numStrands());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags(), 21u);
    // A name already taken is refused even though the dimension asked for differs, 1 instead of 3.
    EXPECT_EQ(addProperty(t, "A", id, 1, fur.numStrands()), nullptr);
    std::vector<int> ints;
    std::vector<double> reals;
    ASSERT_TRUE(exportValues(*a, ints, reals));
    EXPECT_EQ(reals, std::vector<double>(30, 0.0));

    ASSERT_TRUE(typeIdFromName("vector", id));
    Attribute* v = addProperty(t, "V", id, 1, fur.numStrands());
    std::vector<double> in;
    // Multiples of 0.5 this small are exact in float as well as in double, so the round trip can
    // be compared with strict equality. A vector property of dimension 1 takes three numbers per
    // strand, hence 30 for ten strands.
    for (int i = 0; i < 30; ++i) in.push_back(0.5 * i);
    ASSERT_TRUE(importValues(*v, in));
    ASSERT_TRUE(exportValues(*v, ints, reals));
    EXPECT_EQ(reals, in);
    EXPECT_FALSE(importValues(*v, std::vector<double>(29, 1.0))) << "too few numbers";

    ASSERT_TRUE(typeIdFromName("int", id));
    Attribute* n = addProperty(t, "N", id, 1, fur.numStrands());
    std::vector<double> parsed;
    ASSERT_TRUE(parseNumbers("1.9 -1.9 3 4 5 6 7 8 9 10", 10, true, parsed));
    ASSERT_TRUE(importValues(*n, parsed));
    ASSERT_TRUE(exportValues(*n, ints, reals));
    EXPECT_EQ(ints, (std::vector<int>{1, -1, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The root frame has no exchange form.
    EXPECT_FALSE(exportValues(*t.rootSubdMatrixAttr(), ints, reals));
}

TEST_F(PropertyFur, CloneKeepsDimensionAndFormAndFloodWritesEachEnabledStrandsOwnSlot) {
    YMavoStrandAttributes& t = fur.attributes();
    Attribute* f = addProperty(t, "F", YMavoStrandAttributes::TypeFloat, 2, fur.numStrands());
    std::vector<double> in;
    for (int i = 0; i < 20; ++i) in.push_back(i * 0.25);
    ASSERT_TRUE(importValues(*f, in));
    // This target has another type than F but the same dimension of 2. The clone into it succeeds,
    // so what has to match is the form of the values and not the type id.
    Attribute* frac = t.createAttributeFromTypeId("Frac", 2, YMavoStrandAttributes::TypeFraction);
    EXPECT_EQ(cloneValues(*t.findAttribute("F"), *frac), CloneResult::Done);
    // Same type as F, but dimension 1 against 2, which isolates the dimension check; I2 below has
    // the right dimension and the wrong type, which isolates the other one.
    Attribute* one = addProperty(t, "One", YMavoStrandAttributes::TypeFloat, 1, fur.numStrands());
    EXPECT_EQ(cloneValues(*t.findAttribute("F"), *one), CloneResult::DimensionMismatch);
    Attribute* i2 = addProperty(t, "I2", YMavoStrandAttributes::TypeInt, 2, fur.numStrands());
    EXPECT_EQ(cloneValues(*t.findAttribute("F"), *i2), CloneResult::TypeMismatch);

    // Flood: only enabled strands; a dimension-3 property gets all of each strand's own values.
    fur.strand(4)->isRootEnabled(false);
    Attribute* v3 = addProperty(t, "V3", YMavoStrandAttributes::TypeFloat, 3, fur.numStrands());
    // A single number fills all three components.
    ASSERT_TRUE(flood(fur, *v3, "0.5"));
    // The flat array keeps a strand's components together: component c of strand s is at s * 3 +
    // c. Disabled strand 4 owns slots 12 to 14, which must stay 0 while their neighbours on both
    // sides are written.
    const auto& values = static_cast<YMavoStrandAttributes::Attribute<float>*>(v3)->values();
    for (std::size_t s = 0; s < 10; ++s)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(values[s * 3 + c], s == 4 ? 0.0f : 0.5f) << s << " " << c;
    Attribute* vec = addProperty(t, "Vec", YMavoStrandAttributes::TypeVec3f, 1, fur.numStrands());
    // Two numbers are enough for a vector here; the component that is not given comes out as 0.
    ASSERT_TRUE(flood(fur, *vec, "1 2"));
    EXPECT_EQ(static_cast<YMavoStrandAttributes::Attribute<Yvec3<float>>*>(vec)->value(0), Yvec3<float>(1, 2, 0));
    Attribute* d = addProperty(t, "D", YMavoStrandAttributes::TypeDouble, 1, fur.numStrands());
    // A double property cannot be flooded: the call returns false and the value stays at its
    // initial 0.
    EXPECT_FALSE(flood(fur, *d, "3"));
    EXPECT_EQ(static_cast<YMavoStrandAttributes::Attribute<double>*>(d)->value(0), 0.0);
}

TEST_F(PropertyFur, LengthAndRankingWithItsRatioLimits) {
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t s = 0; s < 10; ++s) {
        Yvec3<float>* p = fur.strand(s)->vertices();
        // 7 and 10 share no factor, so (s * 7) % 10 gives each of 0 to 9 once and no two strands
        // tie in the ranking. From the shortest up the order is 0, 3, 6, 9 and so on; the longest
        // are strand 7 at 1.9 and strand 4 at 1.8.
        const float length = 1.0f + float((s * 7) % 10) * 0.1f;  // distinct lengths
        for (std::size_t k = 1; k < n; ++k) p[k] = p[0] + Yvec3<float>(0, length * float(k) / float(n - 1), 0);
    }
    for (int threads : {1, 16}) {
        mavotest::OmpThreads use(threads);
        // On the second pass the Length property already exists as floats, so this also covers
        // computing into an existing one.
        ASSERT_TRUE(computeLength(fur));
        const auto* length = fur.attributes().findAttributeAs<float>("Length");
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(length->flags(), 49u);
        for (std::size_t s = 0; s < 10; ++s) EXPECT_EQ(length->value(s), fur.strand(s)->length());
    }
    fur.strand(0)->isMaskEnabled(false);  // strand 0 (the shortest) is not ranked
    std::vector<unsigned int> picked;
    ASSERT_TRUE(rankByProperty(fur, "Length", 0.25, true, picked));
    // Nine enabled strands, a quarter of them: 2, the two shortest enabled ones.
    EXPECT_EQ(picked, (std::vector<unsigned int>{3, 6}));
    // With the flag false the ranking runs from the longest down, and the result keeps that order:
    // 7 before 4, not sorted by index.
    ASSERT_TRUE(rankByProperty(fur, "Length", 0.25, false, picked));
    EXPECT_EQ(picked, (std::vector<unsigned int>{7, 4}));
    // A ratio of 5 would ask for 45 strands; the pick is capped at the nine enabled ones.
    ASSERT_TRUE(rankByProperty(fur, "Length", 5.0, true, picked));
    EXPECT_EQ(picked.size(), 9u);
    // The vector still holds nine entries from the call above, so finding it empty shows that the
    // result is cleared as well.
    ASSERT_TRUE(rankByProperty(fur, "Length", -0.5, true, picked));
    EXPECT_TRUE(picked.empty()) << "a negative ratio picks nothing";
    EXPECT_FALSE(rankByProperty(fur, "Missing", 0.5, true, picked));
    fur.attributes().createAttribute<int>("Ints", 1, 0);
    EXPECT_FALSE(rankByProperty(fur, "Ints", 0.5, true, picked));
    // A Length of another type is left as it is.
    YMavoFur other(nullptr, 4);
    furtest::setGrid(other, 1, 1);
    furtest::grow(other, 3);
    other.attributes().createAttribute<int>("Length", 1, 7)->updateNumStrands(3);
    EXPECT_FALSE(computeLength(other));
    EXPECT_EQ(other.attributes().findAttributeAs<int>("Length")->value(0), 7);
}

TEST(StrandPropertyTransfer, NamesSplitAtDelimitersAndListsAreBounded) {
    // Runs of delimiters yield no empty names, and a repeated name is kept: A appears twice.
    EXPECT_EQ(splitNames("A, B;C\tD\n E  A"), (std::vector<std::string>{"A", "B", "C", "D", "E", "A"}));
    EXPECT_EQ(splitNames(" ;, "), std::vector<std::string>{});
    YMavoFur a(nullptr, 4), b(nullptr, 4);
    EXPECT_EQ(transfer({&a}, {"X"}), TransferResult::TooFewFurs);
    std::vector<std::string> many;
    for (int i = 0; i < 64; ++i) many.push_back("P" + std::to_string(i));
    // 64 names would need a 65th bit in each groom's holdings.
    EXPECT_EQ(transfer({&a, &b}, many), TransferResult::TooManyNames);
    // With 63 names the list is accepted, and the transfer reports Done although neither groom has
    // a property of these names.
    many.pop_back();
    EXPECT_EQ(transfer({&a, &b}, many), TransferResult::Done);
}

// Two grooms on the same grid: the source holds the property, the target gets it from the strand whose
// segments lie nearest to most of its vertices (found here by brute force over every segment).
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (YMavoFur* f : {&source, &target}) furtest::setGrid(*f, 4, 4);
        furtest::grow(source, 30);
        furtest::grow(target, 25);
        // Lean the source strands apart so that nearest strands differ along a target strand.
        for (YMavoStrand* s : source.strands()) {
            // The loop starts at vertex 1, so roots stay in place and the sideways lean grows in
            // proportion to k.
            Yvec3<float>* p = s->vertices();
            for (std::size_t k = 1; k < source.numVerticesPerStrand(); ++k)
                p[k] += Yvec3<float>(0.2f * std::sin(float(s->index())) * float(k), 0, 0);
        }
        // A disabled strand on either side: the source one must cast no votes, and the target one
        // must end up with zero.
        source.strand(3)->isRootEnabled(false);
        target.strand(2)->isRootEnabled(false);
    }
    // Squared distance from p to the segment from a to b. The projection t is clamped to the ends:
    // for a at 0, b at 2 and p at 3 along x and 1 aside, t is 6 / 4, cut to 1, and the result is 1
    // + 1 = 2. A segment of zero length is treated as the point a.
    static double segmentDistance2(const Yvec3<float>& p, const Yvec3<float>& a, const Yvec3<float>& b) {
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
        const double l = ux * ux + uy * uy + uz * uz;
        const double t = l > 0 ? std::max(0.0, std::min(1.0, (wx * ux + wy * uy + wz * uz) / l)) : 0.0;
        const double dx = wx - t * ux, dy = wy - t * uy, dz = wz - t * uz;
        return dx * dx + dy * dy + dz * dz;
    }
    // The enabled source strand nearest to p, by brute force; -1 on a near tie.
    int nearest(const Yvec3<float>& p) const {
        double best = 1e300, second = 1e300;
        int who = -1;
        for (const YMavoStrand* s : source.strands()) {
            if (!s->isEnabled()) continue;
            double d = 1e300;
            for (std::size_t k = 0; k + 1 < s->numVertices(); ++k)
                d = std::min(d, segmentDistance2(p, s->vertices()[k], s->vertices()[k + 1]));
            // The old best becomes the runner-up before it is replaced; the gap between the two
            // decides below whether the answer is clear enough to use.
            if (d < best) second = best, best = d, who = int(s->index());
            else if (d < second) second = d;
        }
        return second - best < 1e-6 ? -1 : who;
    }
    // The vote of Part's rule: the first vertex (from 1) whose value repeats more earlier vertices than any before.
    template <class V>
    bool expectedValue(const YMavoStrand& t, const std::vector<V>& sourceValues, V& out) const {
        const std::size_t n = t.numVertices();
        std::vector<int> who(n);
        for (std::size_t v = 0; v < n; ++v) {
            who[v] = nearest(t.vertices()[v]);
            if (who[v] < 0) return false;  // a tie the test cannot call
        }
        // Votes go by value, so different source strands with equal values add up. For values a,
        // b, b, a, a, vertex 2 picks b with one repeat, vertex 3 only equals that and changes
        // nothing, and vertex 4 picks a with two. If no value repeats, the result is V().
        std::size_t best = 0;
        bool found = false;
        for (std::size_t v = 1; v < n; ++v) {
            std::size_t same = 0;
            for (std::size_t u = 0; u < v; ++u) same += sourceValues[who[u]] == sourceValues[who[v]];
            if (same > best) best = same, out = sourceValues[who[v]], found = true;
        }
        if (!found) out = V();
        return true;
    }
    YMavoFur source{nullptr, 6}, target{nullptr, 6};
};

TEST_F(TransferTest, EachEnabledStrandTakesTheValueItsVerticesVoteForAtEveryThreadCount) {
    auto* f = source.attributes().createAttribute<float>("A", 1, 0.0f);
    f->setFlags(0x41);
    f->updateNumStrands(source.numStrands());
    // A byte property: its target attribute is made 32 bits wide and must still get whole values.
    auto* b = source.attributes().createAttribute<unsigned char>("B", 1, 0);
    b->updateNumStrands(source.numStrands());
    std::vector<float> fv;
    std::vector<unsigned char> bv;
    for (std::size_t s = 0; s < source.numStrands(); ++s) {
        // No source value is 0, so a voted value cannot be mistaken for the zero that disabled
        // strands and failed votes give. The bytes start at 200, above the signed range, so a
        // sign-extending read would show.
        fv.push_back(float(s % 4) + 0.5f);
        bv.push_back(static_cast<unsigned char>(200 + s % 3));
        f->value(s) = fv.back();
        b->value(s) = bv.back();
    }
    std::vector<float> first;
    for (int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        mavotest::OmpThreads use(threads);
        // Both properties are removed so that the second pass has to create and fill them again
        // instead of passing on the first pass's results.
        target.attributes().deleteAttribute("A");
        target.attributes().deleteAttribute("B");
        ASSERT_EQ(transfer({&source, &target}, splitNames("A;B")), TransferResult::Done);
        const auto* a = target.attributes().findAttributeAs<float>("A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->flags(), 0x41u);
        EXPECT_EQ(a->dim(), 1u);
        const auto* bt = target.attributes().findAttributeAs<unsigned int>("B");
        ASSERT_NE(bt, nullptr);
        std::size_t checked = 0;
        for (const YMavoStrand* s : target.strands()) {
            if (!s->isEnabled()) {
                EXPECT_EQ(a->value(s->index()), 0.0f);
                EXPECT_EQ(bt->value(s->index()), 0u);
                continue;
            }
            float ef = 0;
            unsigned char eb = 0;
            // Near ties depend on rounding, so strands that have one are skipped here; the count
            // checked after the loop keeps the test from passing with most strands skipped.
            if (!expectedValue(*s, fv, ef) || !expectedValue(*s, bv, eb)) continue;
            ++checked;
            EXPECT_EQ(a->value(s->index()), ef) << s->index();
            EXPECT_EQ(bt->value(s->index()), unsigned(eb)) << s->index();
        }
        EXPECT_GT(checked, target.numStrands() / 2);
        // This compares the whole array with the one-thread run, including the strands skipped
        // above, so a tie must also resolve the same way at both thread counts.
        std::vector<float> now(a->values().begin(), a->values().end());
        if (first.empty()) first = now;
        EXPECT_EQ(now, first);
        // The source keeps what it had.
        EXPECT_EQ(source.attributes().findAttributeAs<float>("A")->value(1), fv[1]);
    }
}

}  // namespace
