// Basis-curve attributes: the children their create operations make (names, counts, flags, user
// data), how finishing the description finds children, how a node's basis curves are found, the
// varying-value count of each basis, and the report of a creation without a parent.
#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <memory>
#include <sstream>

#include "Ybake/Scene.h"

using namespace Ybake;

namespace {

// Standard error captured for the life of the object.
class CapturedErr {
public:
    CapturedErr() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~CapturedErr() { std::cerr.rdbuf(m_saved); }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

}  // namespace

TEST(BakeBasisCurves, ChildrenTakeTheirTableNamesCountsFlagsAndUserData) {
    Scene s;
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    BasisCurvesAttr* bc = BasisCurvesAttr::create(n, 0, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(bc->getLongName(), "local_basisCurves");
    EXPECT_EQ(bc->getType(), Attr::Compound);
    // What a child made with flags 0 and no user data looks like under a compound.
    CompoundAttr* plain = CompoundAttr::create(n, "plain", "plain", 0, nullptr);
    const std::uint32_t zeroFlags = TypedDataAttr<int>::create(plain, "z", "z", 1, 0, nullptr)->getFlags();

    UserData* data = new UserData;  // owned by the child from here on
    TypedDataAttr<Yvec3<float>>* p = bc->createCVsAttr(7, AttrFlags::Animated, data);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getLongName(), "P");
    EXPECT_EQ(p->getShortName(), "P");
    EXPECT_EQ(p->getCount(), 7u);
    EXPECT_EQ(p->getFlags(), zeroFlags | AttrFlags::Animated);
    EXPECT_EQ(p->getUserData(), data);
    EXPECT_EQ(p->getParentAttr(), bc);

    TypedDataAttr<int>* counts = bc->createCurveVertexCountsAttr(5);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->getLongName(), "curveVertexCounts");
    EXPECT_EQ(counts->getShortName(), "curveVertexCounts");
    EXPECT_EQ(counts->getCount(), 5u);
    EXPECT_EQ(counts->getFlags(), zeroFlags);
    EXPECT_EQ(counts->getUserData(), nullptr);

    TypedDataAttr<int>* basis = bc->createBasisAttr();
    ASSERT_NE(basis, nullptr);
    EXPECT_EQ(basis->getLongName(), "basis");
    EXPECT_EQ(basis->getShortName(), "basis");
    EXPECT_EQ(basis->getCount(), 1u);
    EXPECT_EQ(basis->getFlags(), zeroFlags);
    EXPECT_EQ(basis->getUserData(), nullptr);

    // Asked again, each returns its child and ignores the new count, flags and user data.
    std::unique_ptr<UserData> other(new UserData);
    EXPECT_EQ(bc->createCVsAttr(3, 0, other.get()), p);
    EXPECT_EQ(p->getCount(), 7u);
    EXPECT_EQ(p->getUserData(), data);
    EXPECT_EQ(bc->createCurveVertexCountsAttr(9), counts);
    EXPECT_EQ(counts->getCount(), 5u);
    EXPECT_EQ(bc->createBasisAttr(), basis);
    EXPECT_EQ(bc->getChildCount(), 3u);
    EXPECT_EQ(bc->cvs(), p);
    EXPECT_EQ(bc->curveVertexCounts(), counts);
    EXPECT_EQ(bc->basis(), basis);
}

TEST(BakeBasisCurves, FinishingFindsChildrenOfTheTableTypesOnly) {
    Scene s;
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    BasisCurvesAttr* bc = BasisCurvesAttr::create(n, 0, nullptr);
    // "P" of the wrong element type, the counts under their short name only, the basis as asked.
    TypedDataAttr<Yvec3<double>>::create(bc, "P", "P", 4, 0, nullptr);
    TypedDataAttr<int>* counts =
        TypedDataAttr<int>::create(bc, "vertexCountsLong", "curveVertexCounts", 2, 0, nullptr);
    TypedDataAttr<int>* basis = TypedDataAttr<int>::create(bc, "basis", "basis", 1, 0, nullptr);
    bc->p_finalize(s);
    EXPECT_EQ(bc->cvs(), nullptr) << "a P of doubles is not the table's P";
    EXPECT_EQ(bc->curveVertexCounts(), counts);
    EXPECT_EQ(bc->basis(), basis);
    // A reference already set is kept; a create call then returns it.
    EXPECT_EQ(bc->createBasisAttr(), basis);
}

TEST(BakeBasisCurves, FoundOnANodeByNameOnly) {
    Scene s;
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    EXPECT_EQ(BasisCurvesAttr::getAttributeFromNode(nullptr), nullptr);
    EXPECT_EQ(BasisCurvesAttr::getAttributeFromNode(n), nullptr);
    // Under an array the attribute takes the array's name with its slot, and is not found.
    std::set<std::uint32_t> slots = {3};
    ArrayAttr* a = ArrayAttr::create(n, "curves", "crv", slots, 0, nullptr);
    BasisCurvesAttr* inArray = BasisCurvesAttr::create(a, 0, nullptr);
    ASSERT_NE(inArray, nullptr);
    EXPECT_EQ(inArray->getLongName(), "curves[3]");
    EXPECT_EQ(BasisCurvesAttr::getAttributeFromNode(n), nullptr);
    EXPECT_EQ(BasisCurvesAttr::create(a, 0, nullptr), nullptr) << "a full array takes no more";
    // The name is matched without regard to case.
    Attr* other = CompoundAttr::create(n, "LOCAL_BASISCURVES", "lbc", 0, nullptr);
    EXPECT_EQ(BasisCurvesAttr::getAttributeFromNode(n), other);
    Node* m = new Node(s, nullptr, "t", "m", 0, nullptr);
    BasisCurvesAttr* direct = BasisCurvesAttr::create(m, 0, nullptr);
    EXPECT_EQ(BasisCurvesAttr::getAttributeFromNode(m), direct);
}

TEST(BakeBasisCurves, VaryingValuesOfEachBasis) {
    struct Case {
        std::vector<int> counts;
        int basis;
        std::int64_t open, periodic;
    };
    const Case cases[] = {
        {{4, 7}, 1, 5, 3},    // Bezier, step 3: (0 + 2) + (1 + 2); 1 + 2
        {{4, 7}, 0, 11, 11},  // linear: the vertices themselves
        {{4, 7}, 6, 0, 0},    // no such basis
        {{4, 7}, -1, 0, 0},
        {{2}, 1, 2, 0},                          // (2 - 4) / 3 truncates to 0
        {{2}, 2, 0, 2},                          // B-spline, step 1: -2 + 2
        {{10}, 3, 8, 10},                        // Catmull-Rom, step 1
        {{10}, 4, 5, 5},                         // Hermite, step 2
        {{10}, 5, 3, 2},                         // power, step 4: 6 / 4 + 2; 10 / 4
        {{}, 1, 0, 0},                           // no curves
        {{INT_MIN}, 1, -715827882, -715827882},  // taken in 64 bits, no wrap
        {{INT_MAX, INT_MAX}, 0, 2 * std::int64_t(INT_MAX), 2 * std::int64_t(INT_MAX)},
    };
    for (const Case& c : cases) {
        const std::uint32_t n = static_cast<std::uint32_t>(c.counts.size());
        const int* counts = c.counts.empty() ? nullptr : c.counts.data();
        EXPECT_EQ(BasisCurvesAttr::getVaryingPrimvarSize(counts, n, c.basis, true), c.open)
            << c.basis << " " << n;
        EXPECT_EQ(BasisCurvesAttr::getVaryingPrimvarSize(counts, n, c.basis, false), c.periodic)
            << c.basis << " " << n;
    }
}

TEST(BakeBasisCurves, CreatingWithoutAParentWritesItsErrorLine) {
    CapturedErr err;
    EXPECT_EQ(BasisCurvesAttr::create(nullptr, 0, nullptr), nullptr);
    const std::string text = err.text();
    EXPECT_EQ(text.rfind("[Bake-1.0.0] error ", 0), 0u) << text;
    const std::string tail = " :: Can't create BasisCuvesAttr because Parent Attr is Null\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}
