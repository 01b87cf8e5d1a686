// The braid layout tree: topology strings (writer, parser and their refusals), flattening into
// strands, the layout-type registry; the random stream against the recurrence computed in Python;
// and the standard plait.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/BraidNode.h"
#include "core/BraidRandom.h"
#include "core/StandardBraidLayout.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

constexpr double kPi = 3.14159265358979323846;

/// A root whose strand is a straight sampled line with unit frames and params.
class TestRoot : public BraidControlNode {
public:
    std::uint32_t samples = 0;
    ~TestRoot() override { DeleteLayoutTopology(*this); }
    void initializeRootStrand(Strand& s) override {
        s.setNumSamples(samples);
        for (std::uint32_t i = 0; i < samples; ++i) {
            s.positions()[3 * i] = 0.1 * i;
            s.positions()[3 * i + 1] = s.positions()[3 * i + 2] = 0.0;
            s.tangents()[3 * i] = 1.0;
            s.normals()[3 * i + 2] = -1.0;
            s.binormals()[3 * i + 1] = 1.0;
            s.params()[i] = 0.1 * i;
        }
        s.seed = 1234;
    }
};

TEST(LayoutTopology, ParserCases) {
    TestRoot root;
    std::string out;
    for (const char* text : {"Standard", "Standard;"}) {
        EXPECT_TRUE(CreateLayoutTopology(root, text));
        EXPECT_EQ(GetNumBraidLayoutNodes(root), 1u);
        GetLayoutTopology(root, out);
        EXPECT_EQ(out, "Standard;");
    }
    EXPECT_FALSE(CreateLayoutTopology(root, "Standard;;Standard"));
    EXPECT_EQ(GetNumBraidLayoutNodes(root), 1u);  // the partial tree stays
    EXPECT_FALSE(CreateLayoutTopology(root, ";Standard"));
    EXPECT_FALSE(CreateLayoutTopology(root, "Fancy;"));
    EXPECT_EQ(GetNumBraidLayoutNodes(root), 0u);
    EXPECT_TRUE(CreateLayoutTopology(root, ""));
    EXPECT_TRUE(root.children.empty());

    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;2;1;Standard;Standard;"));
    ASSERT_EQ(root.children.size(), 1u);
    const BraidNode* top = root.children[0].second;
    ASSERT_EQ(top->children.size(), 2u);
    EXPECT_EQ(top->children[0].first, 1u);
    EXPECT_EQ(top->children[1].first, 2u);
    GetLayoutTopology(root, out);
    EXPECT_EQ(out, "Standard;2;1;Standard;Standard;");

    EXPECT_TRUE(CreateLayoutTopology(root, "0;Standard;"));
    GetLayoutTopology(root, out);
    EXPECT_EQ(out, "Standard;");
    EXPECT_FALSE(CreateLayoutTopology(root, "Standard;Standard;"));
    EXPECT_TRUE(root.children.empty());

    std::string nums;
    for (int i = 0; i < 31; ++i) nums += "1;";
    EXPECT_TRUE(CreateLayoutTopology(root, nums));
    EXPECT_FALSE(CreateLayoutTopology(root, nums + "1;"));
}

TEST(LayoutTopology, RefusesWhatItCannotHold) {
    TestRoot root;
    // Numbers beyond 32 bits, and signs, are refused instead of wrapping.
    EXPECT_TRUE(CreateLayoutTopology(root, "Standard;4294967295;Standard;"));
    EXPECT_FALSE(CreateLayoutTopology(root, "Standard;4294967296;Standard;"));
    EXPECT_TRUE(root.children.empty());
    EXPECT_FALSE(CreateLayoutTopology(root, "Standard;99999999999999999999999;Standard;"));
    EXPECT_FALSE(CreateLayoutTopology(root, "Standard;-1;Standard;"));
    EXPECT_TRUE(CreateLayoutTopology(root, "Standard; +2xyz;Standard"));  // blanks, sign, trailing text
    EXPECT_EQ(root.children[0].second->children[0].first, 2u);
    // A chain of single children is bounded in depth.
    std::string chain = "Standard;";
    for (std::size_t i = 1; i < kMaxLayoutDepth; ++i) chain += "0;Standard;";
    EXPECT_TRUE(CreateLayoutTopology(root, chain));
    EXPECT_EQ(GetNumBraidLayoutNodes(root), kMaxLayoutDepth);
    EXPECT_FALSE(CreateLayoutTopology(root, chain + "0;Standard;"));
    EXPECT_TRUE(root.children.empty());
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "Standard;0;";
    EXPECT_FALSE(CreateLayoutTopology(root, deep));
}

/// Counting written from the definition: a node's strands plus, for each child whose index is
/// below the running total, the child's count.
std::uint32_t directCount(const BraidNode* n) {
    std::uint32_t r = n->getNumStrands();
    for (const auto& [i, c] : n->children)
        if (c && i < r) r += directCount(c);
    return r;
}

/// A random valid tree as text, built by the writer's own order rules from a random shape.
struct Shape {
    std::vector<std::pair<std::uint32_t, Shape>> kids;
};
void randomShape(Shape& s, std::mt19937& rng, int depth) {
    const int k = depth > 3 ? 0 : rng() % 4;
    for (int i = 0; i < k; ++i) {
        s.kids.emplace_back(rng() % 8, Shape{});
        randomShape(s.kids.back().second, rng, depth + 1);
    }
}
void writeShape(std::ostream& o, const Shape& s) {
    o << "Standard;";
    for (auto it = s.kids.rbegin(); it != s.kids.rend(); ++it) o << it->first << ';';
    for (const auto& [i, k] : s.kids) writeShape(o, k);
}
std::uint32_t shapeCount(const Shape& s, std::uint32_t own) {
    std::uint32_t r = own;
    for (const auto& [i, k] : s.kids)
        if (i < r) r += shapeCount(k, own);
    return r;
}

TEST(LayoutTopology, RandomTreesRoundTrip) {
    std::mt19937 rng(77);
    TestRoot root;
    for (int n = 0; n < 1000; ++n) {
        Shape s;
        randomShape(s, rng, 0);
        std::ostringstream text;
        writeShape(text, s);
        ASSERT_TRUE(CreateLayoutTopology(root, text.str())) << text.str();
        std::string back;
        GetLayoutTopology(root, back);
        ASSERT_EQ(back, text.str());
        EXPECT_EQ(root.getTotalNumStrands(), directCount(&root));
        EXPECT_EQ(root.getTotalNumStrands(), 1 + shapeCount(s, 3));
    }
}

TEST(LayoutTree, FlatteningAndLookups) {
    TestRoot root;
    root.samples = 40;
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;2;1;Standard;Standard;"));
    std::vector<Strand> strands;
    std::vector<StrandTreeData> tree;
    root.computeAllStrands(strands, tree);
    ASSERT_EQ(strands.size(), 10u);  // root, 3, then 3 under child 1 and 3 under child 2
    EXPECT_FALSE(tree[0].isFinal);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(tree[k].parentIndex, 0u);
    EXPECT_FALSE(tree[2].isFinal);
    EXPECT_FALSE(tree[3].isFinal);
    EXPECT_TRUE(tree[1].isFinal);
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(tree[k].parentIndex, 2u);
    for (int k = 7; k <= 9; ++k) EXPECT_EQ(tree[k].parentIndex, 3u);
    for (const Strand& s : strands) EXPECT_EQ(s.numSamples, 40u);
    // A child whose index is not below the running count is neither counted nor expanded.
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;7;Standard;"));
    root.computeAllStrands(strands, tree);
    EXPECT_EQ(strands.size(), 4u);
    // Lookups by preorder number; all bits set names the root, which has no parameters.
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;2;1;Standard;Standard;"));
    EXPECT_NE(GetNthLayoutNode(root, 2), nullptr);
    EXPECT_EQ(GetNthLayoutNode(root, 3), nullptr);
    EXPECT_EQ(GetNthLayoutNode(root, 0xFFFFFFFFu), nullptr);
    std::unique_ptr<BraidLayoutParameters> p(GetNthLayoutNode(root, 0)->copyCurrentParameters());
    ASSERT_NE(dynamic_cast<StandardBraidLayoutParameters*>(p.get()), nullptr);
}

class FourStrands : public BraidLayoutNode {
public:
    std::uint32_t getNumStrands() const override { return 4; }
    const char* getNodeTypeName() const override { return "Four"; }
    void updateStrands(Strand* out, const Strand& parent, unsigned long count) override {
        for (unsigned long i = 0; i < count; ++i) out[i].copyFrom(parent);
    }
};

TEST(LayoutTree, RegistryAddsAndReplaces) {
    TestRoot root;
    root.samples = 5;
    RegisterBraidNodeFactory(nullptr, &GenericBraidNodeFactory<FourStrands>);
    RegisterBraidNodeFactory("Four", nullptr);
    EXPECT_FALSE(CreateLayoutTopology(root, "Four;"));
    RegisterBraidNodeFactory("Four", &GenericBraidNodeFactory<FourStrands>);
    ASSERT_TRUE(CreateLayoutTopology(root, "Four;1;Standard;"));
    EXPECT_EQ(root.getTotalNumStrands(), 8u);
    RegisterBraidNodeFactory("Standard", &GenericBraidNodeFactory<FourStrands>);
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;"));
    EXPECT_EQ(root.getTotalNumStrands(), 5u);
    RegisterBraidNodeFactory("Standard", &GenericBraidNodeFactory<StandardBraidLayoutNode>);
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard;"));
    EXPECT_EQ(root.getTotalNumStrands(), 4u);
}

TEST(BraidRandom, MatchesTheRecurrence) {
    const auto ref = mavotest::pythonRows(R"PY(
x = 987654321
M = 2 ** 64
for i in range(1000):
    x = (6364136223846793005 * x + 1442695040888963407) % M
    print(x >> 32, x & 0xFFFFFFFF)
)PY");
    ASSERT_EQ(ref.size(), 1000u);
    std::uint64_t x = 987654321;
    for (const auto& row : ref) {
        x = LcgStep(x);
        ASSERT_EQ(static_cast<double>(x >> 32), row[0]);
        ASSERT_EQ(static_cast<double>(x & 0xFFFFFFFFu), row[1]);
    }
    std::uint64_t y = 42;
    for (int i = 0; i < 1000000; ++i) y = LcgStep(y);
    EXPECT_EQ(LcgAdvance(42, 1000000), y);
    EXPECT_EQ(LcgAdvance(42, 0), 42u);
    EXPECT_EQ(LcgAdvance(LcgAdvance(42, 12345), 67890), LcgAdvance(42, 12345 + 67890));
    // The standardised sum of nine fields: mean 0, deviation 1.
    double m = 0, v = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double g = LcgGauss(LcgAdvance(7, 3 * i), 1, 2, 3);
        m += g;
        v += g * g;
    }
    m /= n;
    EXPECT_NEAR(m, 0.0, 0.01);
    EXPECT_NEAR(v / n - m * m, 1.0, 0.01);
    EXPECT_GE(LcgUniform(~std::uint64_t(0) - kLcgIncrement), 0.0);
}

TEST(StandardLayout, SettersAndParameters) {
    StandardBraidLayoutNode node;
    EXPECT_STREQ(node.getNodeTypeName(), "Standard");
    EXPECT_EQ(node.getNumStrands(), 3u);
    node.setNumStrands(12);
    EXPECT_EQ(node.getNumStrands(), 10u);
    node.setKnotSize(0);
    EXPECT_EQ(node.parameters().KnotSize, 0.1);
    node.setStrandsThickness(0);
    EXPECT_EQ(node.parameters().StrandsThickness, 0.01);
    node.setKnotOffset(std::nan(""));
    EXPECT_EQ(node.parameters().KnotOffset, 1.0);
    node.setBraidRadius(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(node.parameters().BraidRadius, 0.0);
    node.setBraidThickness(std::nan(""));
    EXPECT_EQ(node.parameters().BraidThickness, DBL_MAX);
    BraidLayoutParameters other;
    EXPECT_FALSE(node.setParameters(&other));
    EXPECT_FALSE(node.setParameters(nullptr));
    StandardBraidLayoutParameters wild;
    wild.NumStrands = 40;
    wild.KnotSize = -3;
    EXPECT_TRUE(node.setParameters(&wild));
    EXPECT_EQ(node.parameters().NumStrands, 40);
    EXPECT_EQ(node.parameters().KnotSize, -3);
    wild.NumStrands = -5;
    node.setParameters(&wild);
    EXPECT_EQ(node.getNumStrands(), 0u);
}

TEST(StandardLayout, ClassicThreeStrandPlait) {
    TestRoot root;
    root.samples = 200;
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard"));
    std::vector<Strand> strands;
    std::vector<StrandTreeData> tree;
    root.computeAllStrands(strands, tree);
    ASSERT_EQ(strands.size(), 4u);
    const Strand& parent = strands[0];
    for (int c = 1; c <= 3; ++c) {
        const Strand& s = strands[c];
        ASSERT_EQ(s.numSamples, 200u);
        EXPECT_NE(s.seed, parent.seed);
        for (std::uint32_t i = 0; i < 200; ++i) {
            // Defaults: e = 0.6, knot period 1, phase p + (i + 0) * 2 pi / 3.
            const double th = parent.params()[i] + (c - 1) * 2 * kPi / 3;
            EXPECT_NEAR(s.params()[i], th, 1e-12);
            EXPECT_NEAR(s.positions()[3 * i], parent.positions()[3 * i], 1e-12);
            EXPECT_NEAR(s.positions()[3 * i + 2], -0.6 * std::sin(th), 1e-12);
            EXPECT_NEAR(s.positions()[3 * i + 1], 0.36 * std::sin(2 * th + kPi), 1e-12);
            const double* N = s.normals() + 3 * i;
            const double* B = s.binormals() + 3 * i;
            const double* T = s.tangents() + 3 * i;
            EXPECT_NEAR(std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]), 0.4, 1e-12);
            EXPECT_NEAR(std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]), 0.4, 1e-12);
            EXPECT_NEAR(T[0] * N[0] + T[1] * N[1] + T[2] * N[2], 0.0, 1e-6);
            if (i > 0) {
                EXPECT_NEAR(s.phaseSteps()[i], s.params()[i] - s.params()[i - 1], 1e-15);
            }
        }
    }
}

TEST(StandardLayout, SeedsKnotsAndSwellings) {
    TestRoot root;
    root.samples = 300;
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard"));
    auto* node = static_cast<StandardBraidLayoutNode*>(root.children[0].second);
    node->setKnotHeterogeneity(2.0);
    node->setStrandsHeterogeneityFreq(1.0);
    node->setStrandsHeterogeneityRange(0.5);
    std::vector<Strand> a, b;
    std::vector<StrandTreeData> tree;
    root.computeAllStrands(a, tree);
    root.computeAllStrands(b, tree);
    // Reproducible from the seeds.
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(a[c].sampleData, b[c].sampleData);
    // Siblings share the knots (drawn from the parent's seed): equal phase steps.
    for (std::uint32_t i = 1; i < 300; ++i) {
        EXPECT_NEAR(a[1].phaseSteps()[i], a[2].phaseSteps()[i], 1e-12);
        EXPECT_NEAR(a[2].phaseSteps()[i], a[3].phaseSteps()[i], 1e-12);
    }
    // Knots vary: the phase speed is no longer constant.
    double lo = 1e9, hi = -1e9;
    for (std::uint32_t i = 1; i < 300; ++i) {
        lo = std::min(lo, a[1].phaseSteps()[i]);
        hi = std::max(hi, a[1].phaseSteps()[i]);
    }
    EXPECT_GT(hi - lo, 0.01);
    // Swellings differ between siblings (their own seeds).
    bool differ = false;
    for (std::uint32_t i = 0; i < 300; ++i) {
        const double l1 = std::hypot(a[1].normals()[3 * i], a[1].normals()[3 * i + 1], a[1].normals()[3 * i + 2]);
        const double l2 = std::hypot(a[2].normals()[3 * i], a[2].normals()[3 * i + 1], a[2].normals()[3 * i + 2]);
        differ |= std::fabs(l1 - l2) > 1e-6;
        EXPECT_GE(l1, 0.4 - 1e-12);
    }
    EXPECT_TRUE(differ);
    // Braid radius 0: the children sit on the parent.
    node->setKnotHeterogeneity(0);
    node->setStrandsHeterogeneityFreq(0);
    node->setBraidRadius(0);
    root.computeAllStrands(a, tree);
    for (int c = 1; c <= 3; ++c)
        for (std::uint32_t i = 0; i < 900; ++i) EXPECT_NEAR(a[c].positions()[i], a[0].positions()[i], 1e-15);
    // A parent without samples gives children without samples.
    root.samples = 0;
    root.computeAllStrands(a, tree);
    for (const Strand& s : a) EXPECT_EQ(s.numSamples, 0u);
}

// A braid radius near 0 (admitted: its least value is 0) scales the knot size with it, so that the braid
// holds more knots than 64 bits count: its samples lie in one knot, and the strands keep finite phases
// within a turn or two, on the parent as the radius is. Radii whose knot lengths no double squares lay
// the strands as radius 0 does: finite frames, on the parent.
TEST(StandardLayout, KnotsPastEveryCountLieInOneKnot) {
    TestRoot root;
    root.samples = 200;
    ASSERT_TRUE(CreateLayoutTopology(root, "Standard"));
    auto* node = static_cast<StandardBraidLayoutNode*>(root.children[0].second);
    node->setKnotHeterogeneity(2.0);
    node->setStrandsHeterogeneityFreq(1.0);
    node->setStrandsHeterogeneityRange(0.5);
    // The radii, and whether the knots they give lie in one (the smallest lay the strands as radius 0 does).
    for (const auto& [radius, oneKnot] : {std::pair{1e-29, true}, std::pair{1e-139, true},
                                          std::pair{1e-200, false}, std::pair{5e-324, false}}) {
        node->setBraidRadius(radius);
        ASSERT_EQ(node->parameters().BraidRadius, radius);
        std::vector<Strand> strands;
        std::vector<StrandTreeData> tree;
        root.computeAllStrands(strands, tree);
        ASSERT_EQ(strands.size(), 4u) << radius;
        for (int c = 1; c <= 3; ++c) {
            const Strand& s = strands[c];
            ASSERT_EQ(s.numSamples, 200u);
            for (std::uint32_t i = 0; i < 200; ++i) {
                ASSERT_TRUE(std::isfinite(s.params()[i])) << radius << " strand " << c << " sample " << i;
                if (oneKnot) {
                    EXPECT_LT(std::fabs(s.params()[i]), 4 * 2 * kPi)
                        << radius << " strand " << c << " sample " << i;
                }
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(s.positions()[3 * i + k], strands[0].positions()[3 * i + k], 1e-12)
                        << radius << " strand " << c << " sample " << i;
                    EXPECT_TRUE(std::isfinite(s.normals()[3 * i + k]) &&
                                std::isfinite(s.binormals()[3 * i + k]) &&
                                std::isfinite(s.tangents()[3 * i + k]))
                        << radius << " strand " << c << " sample " << i;
                }
            }
        }
    }
}

}  // namespace
