// ymMavoClump's Maya-free half: every operation flag and the parameters read with it, the knots and
// phantom end points of the curves it builds (evaluated by scipy's B-splines), and the legacy clump
// array codecs, including arrays damaged the way scene data can be.
#include <gtest/gtest.h>
#include <mavotest/Process.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoClump.h"
#include "YMavoStrandCurves.h"
#include "YmMavoClumpCmd_core.h"

namespace {

using namespace YmMavoClumpCore;

// A command line as the host's argument database would answer for it: flags by short name, each
// with its argument texts. An argument that is not a number cannot be read as one.
class FakeFlags : public FlagReader {
public:
    // The map is taken by value and moved in, so the object owns its texts and the pointers arg()
    // returns stay good for as long as it lives.
    FakeFlags(std::map<std::string, std::vector<std::string>> flags) : m_flags(std::move(flags)) {}
    // Presence is judged by the key alone: a flag with an empty argument list, such as "-h", is
    // set, yet reading argument 0 of it fails.
    bool isSet(const char* flag) const override { return m_flags.count(flag) != 0; }
    // On failure the caller's value is left untouched, so a default placed there beforehand
    // survives an absent flag, a missing argument or an unreadable text.
    bool getInt(const char* flag, unsigned index, int& value) const override {
        const std::string* t = arg(flag, index);
        if (!t) return false;
        try {
            std::size_t used = 0;
            const int v = std::stoi(*t, &used);
            // std::stoi stops at the first character it cannot use, so "0.5" would pass as 0.
            // Comparing the used length (1) with the text's length (3) refuses it. A text such as
            // "two", or a number too large for int, throws instead and ends in the catch.
            if (used != t->size()) return false;
            value = v;
            return true;
        } catch (...) {
            return false;
        }
    }
    // std::stod reads "nan", "inf" and "-inf" as numbers, so these succeed here and reach
    // ParseFlags, which has to refuse them itself. Only texts such as "x" fail at this level.
    bool getDouble(const char* flag, unsigned index, double& value) const override {
        const std::string* t = arg(flag, index);
        if (!t) return false;
        try {
            std::size_t used = 0;
            const double v = std::stod(*t, &used);
            if (used != t->size()) return false;
            value = v;
            return true;
        } catch (...) {
            return false;
        }
    }
    bool getString(const char* flag, unsigned index, std::string& value) const override {
        const std::string* t = arg(flag, index);
        if (t) value = *t;
        return t != nullptr;
    }

private:
    // The one lookup behind the three getters. An absent flag and an index past its arguments both
    // give null, so a getter cannot tell them apart; isSet can.
    const std::string* arg(const char* flag, unsigned index) const {
        const auto f = m_flags.find(flag);
        return f == m_flags.end() || index >= f->second.size() ? nullptr : &f->second[index];
    }
    // Each flag appears once and in key order, so a test cannot express a repeated flag or the
    // order in which flags were typed.
    std::map<std::string, std::vector<std::string>> m_flags;
};

// ok has no initial value of its own; parse() assigns it before the result is returned.
struct Parsed {
    bool ok;
    Parameters p;
    ParseMessages m;
};

// Each call starts from fresh Parameters and ParseMessages. What a test finds there is therefore
// either a default or the work of this one command line, and messages can be counted exactly.
Parsed parse(std::map<std::string, std::vector<std::string>> flags) {
    Parsed r;
    r.ok = ParseFlags(FakeFlags(std::move(flags)), r.p, r.m);
    return r;
}

TEST(ClumpCmdFlags, TheTableHoldsEveryFlagOnceWithItsArguments) {
    std::set<std::string> shorts, longs;
    for (const FlagSpec& f : Flags()) {
        // insert().second is false when the name is already in the set, so a duplicate is reported
        // at the entry that repeats it.
        EXPECT_TRUE(shorts.insert(f.shortName).second) << f.shortName;
        EXPECT_TRUE(longs.insert(f.longName).second) << f.longName;
    }
    // The count is pinned, so adding or removing a flag in the table must be matched here.
    EXPECT_EQ(Flags().size(), 59u);
    for (const FlagSpec& f : Flags()) {
        const std::string s = f.shortName;
        // These two flags carry a pair of values, so the table must declare two arguments for
        // them. ParseFlags reads both, as the jitter and tube cases below show.
        if (s == "-jtr" || s == "-mt") {
            EXPECT_EQ(f.arguments.size(), 2u) << s;
        }
    }
}

// Each operation flag alone chooses its operation, and each fails as a second operation.
TEST(ClumpCmdFlags, EachOfTheThirtyThreeOperationsIsChosenByItsFlag) {
    // The number is the expected value of Parameters::operation. There are 35 rows but 33
    // operations, because -bc and -bac share 5, and -bs and -bas share 6: one form takes a clump
    // index, the other takes none.
    const std::vector<std::pair<std::map<std::string, std::vector<std::string>>, int>> table = {
        {{{"-h", {}}}, 1},         {{{"-dc", {"5"}}}, 2},        {{{"-djc", {"5"}}}, 3},
        {{{"-ejc", {}}}, 4},       {{{"-bc", {"1"}}}, 5},        {{{"-bac", {}}}, 5},
        {{{"-bs", {"1"}}}, 6},     {{{"-bas", {}}}, 6},          {{{"-cfl", {"side"}}}, 7},
        {{{"-ctl", {"side"}}}, 8}, {{{"-cfw", {}}}, 9},          {{{"-ram", {}}}, 10},
        {{{"-cfs", {"0.1"}}}, 11}, {{{"-lc", {}}}, 12},          {{{"-ulc", {}}}, 13},
        {{{"-ccm", {}}}, 14},      {{{"-pcs", {}}}, 15},         {{{"-pcc", {}}}, 16},
        {{{"-swc", {"1"}}}, 17},   {{{"-sbc", {}}}, 18},         {{{"-mcs", {}}}, 19},
        {{{"-acc", {"1"}}}, 20},   {{{"-uos", {}}}, 21},         {{{"-rst", {}}}, 22},
        {{{"-rcs", {"0.5"}}}, 23}, {{{"-jtr", {"0", "1"}}}, 24}, {{{"-rcc", {}}}, 25},
        {{{"-edc", {"0.5"}}}, 26}, {{{"-ses", {"1"}}}, 27},      {{{"-sec", {"3"}}}, 28},
        {{{"-cec", {}}}, 29},      {{{"-rcm", {}}}, 30},         {{{"-cdd", {}}}, 31},
        {{{"-clp", {}}}, 32},      {{{"-apc", {"2"}}}, 33},
    };
    std::set<int> seen;
    for (const auto& [flags, op] : table) {
        const Parsed r = parse(flags);
        EXPECT_TRUE(r.ok) << op;
        EXPECT_EQ(r.p.operation, op);
        EXPECT_TRUE(r.m.errors.empty()) << op;
        seen.insert(op);
        // With -help as well: the one conflict error, and the parse fails.
        if (op == 1) continue;
        // The row is copied because the table is const. Row 1 is skipped before this point: adding
        // "-h" to a map that already holds it changes nothing and would leave a single, valid
        // operation.
        auto both = flags;
        both["-h"] = {};
        const Parsed c = parse(both);
        EXPECT_FALSE(c.ok) << op;
        // This must be an ASSERT, since the next line indexes errors[0].
        ASSERT_EQ(c.m.errors.size(), 1u) << op;
        EXPECT_EQ(c.m.errors[0], "Only one operation can be executed at a time.");
    }
    EXPECT_EQ(seen.size(), 33u);
    // No operation: failure without a message.
    const Parsed none = parse({{"-an", {"X"}}, {"-r", {"2"}}});
    // -an and -r are parameters and choose no operation by themselves, so the operation stays at
    // kNone.
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.m.errors.empty());
    EXPECT_EQ(none.p.operation, kNone);
    // Three operations still give the error once.
    const Parsed three = parse({{"-dc", {"5"}}, {"-bac", {}}, {"-lc", {}}});
    EXPECT_FALSE(three.ok);
    EXPECT_EQ(three.m.errors.size(), 1u);
}

TEST(ClumpCmdFlags, ParametersAreReadOnlyWithTheirOperations) {
    // Jitter: low clamped to 0..1, high to 0..2, effect to 0..1.
    Parsed r = parse({{"-jtr", {"-2", "5"}}, {"-eff", {"7"}}});
    // The values out of range are clamped without failing the parse: -2 becomes 0, 5 becomes 2 and
    // 7 becomes 1.
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.p.jitterLow, 0.0);
    EXPECT_EQ(r.p.jitterHigh, 2.0);
    EXPECT_EQ(r.p.jitterEffect, 1.0);
    r = parse({{"-jtr", {"0.25", "1.5"}}, {"-eff", {"-3"}}});
    EXPECT_EQ(r.p.jitterLow, 0.25);
    EXPECT_EQ(r.p.jitterHigh, 1.5);
    EXPECT_EQ(r.p.jitterEffect, 0.0);
    r = parse({{"-jtr", {"x", "y"}}});
    // Neither "x" nor "y" can be read as a number, so the pair falls back to the defaults 0 and 1.
    EXPECT_EQ(r.p.jitterLow, 0.0);
    EXPECT_EQ(r.p.jitterHigh, 1.0);

    // Too few CVs per curve: the warning, and 4.
    r = parse({{"-cfs", {"0.1"}}, {"-ncv", {"2"}}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.p.strandFraction, 0.1);
    EXPECT_EQ(r.p.cvsPerCurve, 4);
    ASSERT_EQ(r.m.warnings.size(), 1u);
    // The message is compared character for character, including its double space and the trailing
    // one, so a change of wording in the command has to be repeated here.
    EXPECT_EQ(r.m.warnings[0],
              "2 is not sufficent to form NURBS curve with degree of 3  and now adjusted to 4 ");
    r = parse({{"-cfs", {"0.1"}},
               {"-ncv", {"6"}},
               {"-msl", {"0.5"}},
               {"-ccc", {}},
               {"-frz", {}},
               {"-wcr", {"0.3"}}});
    EXPECT_EQ(r.p.cvsPerCurve, 6);
    EXPECT_TRUE(r.m.warnings.empty());
    EXPECT_EQ(r.p.minimumStrandLength, 0.5);
    EXPECT_TRUE(r.p.useCurveCount);
    EXPECT_FALSE(r.p.useCurveDensity);
    EXPECT_TRUE(r.p.freeze);
    EXPECT_TRUE(r.p.radiusGiven);
    EXPECT_EQ(r.p.radius, 0.3);

    // The wire radius: none means -1; the pelt has its own radius flag.
    r = parse({{"-cfw", {}}});
    EXPECT_FALSE(r.p.radiusGiven);
    EXPECT_EQ(r.p.radius, -1.0);
    EXPECT_FALSE(r.p.freeze);
    r = parse({{"-clp", {}}, {"-wcr", {"0.5"}}});
    // -wcr belongs to -cfw and -cfs. With -clp it is passed over silently: the radius stays at -1
    // and radiusGiven stays false, just as if no radius had been typed.
    EXPECT_FALSE(r.p.radiusGiven);
    EXPECT_EQ(r.p.radius, -1.0);
    r = parse({{"-clp", {}}, {"-clr", {"0.25"}}});
    EXPECT_TRUE(r.p.radiusGiven);
    EXPECT_EQ(r.p.radius, 0.25);

    // Detection reads its parameters; curve and surface building never read the name or radius.
    r = parse({{"-dc", {"10"}},
               {"-an", {"Other"}},
               {"-r", {"3"}},
               {"-nn", {"12"}},
               {"-rtb", {"-0.5"}},
               {"-bm", {"mincut"}}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.p.clumpCount, 10u);
    EXPECT_EQ(r.p.attrName, "Other");
    EXPECT_EQ(r.p.radius, 3.0);
    EXPECT_EQ(r.p.numNeighbours, 12u);
    EXPECT_EQ(r.p.rootTipBias, -0.5);
    EXPECT_EQ(r.p.bisectMode, 1);
    r = parse({{"-dc", {"10"}}, {"-bm", {"sideways"}}});
    // An unknown mode fails the whole parse instead of falling back to a default, and the message
    // quotes the text as typed.
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.m.errors.size(), 1u);
    EXPECT_EQ(r.m.errors[0], "Unknown bisection mode: sideways");
    r = parse({{"-bac", {}}, {"-an", {"Other"}}, {"-slt", {"0.5"}}, {"-csl", {"0.2"}}});
    // -an is ignored with -bac, so the name stays at its default. The index is -1 because -bac,
    // unlike -bc, names no single clump.
    EXPECT_EQ(r.p.attrName, "ClumpID");
    EXPECT_EQ(r.p.clumpIndex, -1);
    EXPECT_EQ(r.p.strandLengthRatio, 0.5);
    EXPECT_EQ(r.p.segmentLength, 0.2);
    r = parse({{"-bas", {}}, {"-r", {"3"}}, {"-mt", {"0.5", "8"}}});
    ASSERT_TRUE(r.ok);
    // The 3 given with -r is not read by surface building, so the radius keeps its default of 1.
    EXPECT_EQ(r.p.radius, 1.0);
    // -mt fills two unrelated fields: its first argument becomes segmentLength, the field -csl
    // fills for curves, and its second becomes radialDivisions.
    EXPECT_EQ(r.p.segmentLength, 0.5);
    EXPECT_EQ(r.p.radialDivisions, 8);
    r = parse({{"-mt", {"0.5", "8"}}, {"-bac", {}}});
    // Unlike the ignored flags above, -mt with a curve operation is an error and stops the
    // command.
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.m.errors.size(), 1u);
    EXPECT_EQ(r.m.errors[0], "The -makeTubes option can only be used with -buildSurfaces.");

    // Legacy conversion.
    r = parse({{"-ctl", {"side"}}, {"-blc", {}}, {"-pcn", {}}, {"-an", {"Mine"}}, {"-slt", {"0.7"}}});
    EXPECT_EQ(r.p.legacyRegion, "side");
    EXPECT_TRUE(r.p.buildLegacyCurves);
    EXPECT_TRUE(r.p.preserveClumpNumbering);
    EXPECT_EQ(r.p.attrName, "Mine");
    // -slt is not among the parameters of -ctl, so the 0.7 is dropped and the ratio stays 0.
    EXPECT_EQ(r.p.strandLengthRatio, 0.0);

    // Set indices: -1 when unreadable.
    r = parse({{"-swc", {"two"}}});
    EXPECT_EQ(r.p.setIndex, -1);
    r = parse({{"-acc", {"3"}}});
    EXPECT_EQ(r.p.setIndex, 3);

    // Resize: a negative radius becomes 0; bind strands warn that the radius is ignored.
    r = parse({{"-rcs", {"-1"}}, {"-b", {}}, {"-grw", {}}});
    // The clamp from -1 to 0 gives no message of its own; the single warning below comes from -b
    // being present.
    EXPECT_EQ(r.p.resizeRadius, 0.0);
    EXPECT_TRUE(r.p.searchBindStrands);
    EXPECT_TRUE(r.p.growOrTrim);
    EXPECT_FALSE(r.p.noScale);
    ASSERT_EQ(r.m.warnings.size(), 1u);
    EXPECT_EQ(r.m.warnings[0],
              " Resize curve length only consider binded clump strands,  and radius 0 is ignored. ");

    // Regions and radii of the remaining parameter operations.
    r = parse({{"-rcc", {}}, {"-rcr", {"left"}}});
    EXPECT_EQ(r.p.clumpRegion, "left");
    r = parse({{"-cdd", {}}});
    EXPECT_EQ(r.p.clumpRegion, "");
    r = parse({{"-edc", {"0.4"}}, {"-cer", {"2"}}});
    // The radius here is the argument of -edc itself, not of -r, while -cer fills the separate
    // clumpEffectRadius.
    EXPECT_EQ(r.p.radius, 0.4);
    EXPECT_EQ(r.p.clumpEffectRadius, 2.0);
    r = parse({{"-apc", {"4"}}});
    EXPECT_EQ(r.p.clumpIndex, 4);
}

// A number no flag can take (not finite), and a negative count, refused by the flag it was typed for
// before any operation runs; the same flags with ordinary values are read.
TEST(ClumpCmdFlags, ANumberThatIsNoneAndANegativeCountAreRefusedByTheirFlag) {
    // The errors name flags in two ways: a value that is not finite is reported under the long
    // name (-radius for -r), a negative count under the short one (-dc). The -jtr row matters
    // because clamping alone would turn -inf into an ordinary 0 and hide it. The negative counts
    // have to be caught while still signed, since clumpCount is unsigned and -1 would turn into a
    // huge count.
    const struct {
        std::map<std::string, std::vector<std::string>> flags;
        const char* error;
    } rows[] = {
        {{{"-dc", {"6"}}, {"-r", {"nan"}}}, "The value of -radius must be a finite number, not nan."},
        {{{"-dc", {"6"}}, {"-rtb", {"nan"}}}, "The value of -rootTipBias must be a finite number, not nan."},
        {{{"-djc", {"6"}}, {"-rtb", {"inf"}}}, "The value of -rootTipBias must be a finite number, not inf."},
        {{{"-ejc", {}}, {"-slt", {"nan"}}},
         "The value of -strandLengthThreshold must be a finite number, not nan."},
        {{{"-bac", {}}, {"-slt", {"nan"}}},
         "The value of -strandLengthThreshold must be a finite number, not nan."},
        {{{"-bas", {}}, {"-mt", {"nan", "8"}}}, "The value of -makeTubes must be a finite number, not nan."},
        {{{"-jtr", {"0", "-inf"}}}, "The value of -jitterClumpStrands must be a finite number, not -inf."},
        {{{"-edc", {"nan"}}}, "The value of -editClumpsWithinRadius must be a finite number, not nan."},
        {{{"-dc", {"-1"}}}, "The count of -dc cannot be negative: -1"},
        {{{"-djc", {"-2147483648"}}}, "The count of -djc cannot be negative: -2147483648"},
    };
    for (const auto& row : rows) {
        const Parsed r = parse(row.flags);
        EXPECT_FALSE(r.ok) << row.error;
        // Comparing the whole vector also proves that there is exactly one message per row.
        EXPECT_EQ(r.m.errors, std::vector<std::string>{row.error});
    }
    const Parsed r = parse({{"-dc", {"6"}}, {"-r", {"0.5"}}, {"-rtb", {"0.25"}}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.p.clumpCount, 6u);
    EXPECT_EQ(r.p.radius, 0.5);
    EXPECT_EQ(r.p.rootTipBias, 0.25);
}

TEST(ClumpCmdFlags, CurveOperationsAreTheOnesThatTargetClumpCurves) {
    std::set<int> curves;
    for (int op = 0; op <= 33; ++op)
        if (TargetsClumpCurves(op)) curves.insert(op);
    // By the flags in the table above, these are -ram, -ccm, -uos, -rst, -jtr, -edc and -sec. A
    // new operation that targets clump curves has to be added here, and the loop's upper bound
    // raised with it.
    EXPECT_EQ(curves, (std::set<int>{10, 14, 21, 22, 24, 26, 28}));
}

TEST(ClumpCmdCurves, ClampedCubicKnots) {
    // For n control points there are n + 2 knots, with three equal values at each end and the last
    // one n - 3. Five points give 7 knots ending at 2; four, the fewest a cubic can have, give 6
    // ending at 1.
    EXPECT_EQ(yMavoClampedCubicKnots(5), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    EXPECT_EQ(yMavoClampedCubicKnots(4), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(yMavoClampedCubicKnots(7), (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 4, 4}));
    // A segment length of zero, or one longer than the strand, gives 0 points. Otherwise the count
    // never drops below 4 in these cases: 1.0 / 0.5 is only 2 but yields 4, while 1.0 / 0.1 yields
    // 10.
    EXPECT_EQ(ResampledPointCount(1.0, 0.0), 0u);
    EXPECT_EQ(ResampledPointCount(1.0, 2.0), 0u);
    EXPECT_EQ(ResampledPointCount(1.0, 0.5), 4u);
    EXPECT_EQ(ResampledPointCount(1.0, 0.3), 4u);
    EXPECT_EQ(ResampledPointCount(1.0, 0.1), 10u);
    EXPECT_EQ(FixedSixDecimals(0.25), "0.250000");
}

// The strand's resampled points, from the uniform B-spline over the phantom end points, start and
// end on the strand's ends; the curve made on those points with the host's clamped knots passes
// through its first and last point. Both judged by scipy's B-spline evaluation.
TEST(ClumpCmdCurves, CurvesPassThroughTheirEndsByScipy) {
    std::vector<Yvec3<float>> strand;
    for (int i = 0; i < 7; ++i)
        strand.emplace_back(0.3f * float(i), std::sin(0.9f * float(i)), 0.1f * float(i * i));
    const std::size_t n = strand.size();
    // One extra point is added at each end, so 7 strand points become 9. At a knot a uniform cubic
    // has the value (a + 4b + c) / 6, which equals b when a = 2b - c; such an end point makes the
    // curve start on the strand's root.
    const std::vector<Yvec3<float>> cvs = PhantomEndPoints(strand.data(), n);
    ASSERT_EQ(cvs.size(), n + 2);
    const std::vector<float> knots = UniformKnotValues(n);
    ASSERT_EQ(knots.size(), n + 4);
    const std::size_t samples = 10;
    std::vector<Yvec3<float>> points(samples);
    YMavoClump::SampleBSplineUniformly(points.data(), samples, cvs.data(), cvs.size(), 3, knots.data());
    const std::vector<double> mayaKnots = yMavoClampedCubicKnots(samples);

    // The stream prints six significant digits, which for coordinates between 1 and 10 is an error
    // of at most 5e-6. That is why the comparisons with scipy's output cannot be much tighter than
    // 1e-5.
    std::ostringstream in;
    // Each list is preceded by its length, which the script's points() reads first to know how
    // many triples follow. The order of writing (control points, samples, knots) must match the
    // order in which the script takes them.
    auto write = [&](const std::vector<Yvec3<float>>& ps) {
        in << ps.size() << "\n";
        for (const auto& p : ps) in << p.x << " " << p.y << " " << p.z << "\n";
    };
    write(cvs);
    write(points);
    in << mayaKnots.size() << "\n";
    for (double k : mayaKnots) in << k << " ";
    in << "\n";
    // scipy wants n + 4 knots for n cubic control points. The 9 phantom-ended points get -1 to 11,
    // 13 knots, and the curve is valid from the fourth, 2, to the fourth from last, 8, which is
    // len(cvs) - 1. The 10 samples have 12 host knots, and one more at each end makes 14. Each
    // print gives two points, so 12 numbers come back.
    const std::string code = R"(
import sys, numpy as np
from scipy.interpolate import BSpline
data = sys.stdin.read().split()
pos = 0
def take(count):
    global pos
    v = data[pos:pos + count]; pos += count
    return v
def points():
    n = int(take(1)[0])
    return np.array([float(x) for x in take(3 * n)]).reshape(n, 3)
cvs = points(); samples = points()
nk = int(take(1)[0]); knots = [float(x) for x in take(nk)]
# The uniform spline over the phantom points: the host's knots 0 .. n + 3 padded at both ends.
u = BSpline(np.arange(-1.0, len(cvs) + 3.0), cvs, 3)
print(*u(2.0), *u(float(len(cvs) - 1)))
# Maya's knots padded with one more end value at each side.
t = np.array([knots[0]] + knots + [knots[-1]])
c = BSpline(t, samples, 3)
print(*c(t[3]), *c(t[-4]))
)";
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", code}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream out(r.out);
    std::vector<double> v;
    for (double x; out >> x;) v.push_back(x);
    // The layout is root, tip, first sample, last sample, three numbers each, which the offsets 0,
    // 3, 6 and 9 below rely on.
    ASSERT_EQ(v.size(), 12u) << r.out;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[std::size_t(k)], strand.front()[k], 1e-5) << "uniform spline starts on the root";
        EXPECT_NEAR(v[std::size_t(3 + k)], strand.back()[k], 1e-5) << "and ends on the tip";
        EXPECT_NEAR(points.front()[k], strand.front()[k], 1e-5);
        EXPECT_NEAR(points.back()[k], strand.back()[k], 1e-4);
        EXPECT_NEAR(v[std::size_t(6 + k)], points.front()[k], 1e-5) << "the curve starts on its first point";
        EXPECT_NEAR(v[std::size_t(9 + k)], points.back()[k], 1e-5) << "and ends on its last";
    }
}

TEST(ClumpCmdLegacy, ConvertingToLegacyAndBackRenumbersOrKeepsTheClumps) {
    // Strands 0..5 with ids 0, 2, 5, 2, -1, 0, sorted by id as unsigned (no clump last).
    const std::vector<std::pair<int, int>> sorted = {{0, 0}, {0, 5}, {2, 1}, {2, 3}, {5, 2}, {-1, 4}};
    std::size_t clumps = 0;
    const std::vector<int> packed = EncodeLegacyMembership(sorted, false, clumps);
    EXPECT_EQ(clumps, 3u);
    // Each clump is its member count followed by its strands: 2 | 0 5, then 2 | 1 3, then 1 | 2.
    // Ids 0, 2 and 5 become 0, 1 and 2 by position, and strand 4, in no clump, is left out.
    EXPECT_EQ(packed, (std::vector<int>{2, 0, 5, 2, 1, 3, 1, 2}));
    // The groom's size has to be passed in, because the list does not mention strand 4; it comes
    // back as -1.
    EXPECT_EQ(DecodeLegacyMembership(packed.data(), packed.size(), 6), (std::vector<int>{0, 1, 2, 1, -1, 0}));
    const std::vector<int> kept = EncodeLegacyMembership(sorted, true, clumps);
    EXPECT_EQ(clumps, 6u);
    // Keeping the numbers means writing a zero count for each unused id 1, 3 and 4, so that
    // position still equals id. The clump total is then the highest id plus one, 6 rather than 3.
    EXPECT_EQ(kept, (std::vector<int>{2, 0, 5, 0, 2, 1, 3, 0, 0, 1, 2}));
    EXPECT_EQ(DecodeLegacyMembership(kept.data(), kept.size(), 6), (std::vector<int>{0, 2, 5, 2, -1, 0}));
    // Nothing clumped: an empty list.
    EXPECT_TRUE(EncodeLegacyMembership({{-1, 0}, {-1, 1}}, false, clumps).empty());
    // The total still held 6 from the call before, so this also shows that it is reset when
    // nothing is clumped.
    EXPECT_EQ(clumps, 0u);
}

TEST(ClumpCmdLegacy, DecodingStaysWithinTheListAndTheGroom) {
    // Each pair is a membership list and the ids expected for ten strands. Decoding has no failure
    // result: it keeps what it can. In the third list the second count claims 5 members but only 7
    // and 8 remain, and both get clump 1. In the fourth, the count of -4 still uses up number 0,
    // so strand 2 gets clump 1.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{1, 99999}, std::vector<int>(10, -1)},                       // member outside the groom
        {{2, 5, 9, 0, 1, 4}, {-1, -1, -1, -1, 2, 0, -1, -1, -1, 0}},  // an empty clump keeps its number
        {{1, 3, 5, 7, 8}, {-1, -1, -1, 0, -1, -1, -1, 1, 1, -1}},     // last group runs past the end
        {{-4, 1, 2}, {-1, -1, 1, -1, -1, -1, -1, -1, -1, -1}},        // negative count: no members
        {{1, -3, 1, 6}, {-1, -1, -1, -1, -1, -1, 1, -1, -1, -1}},     // negative member passed over
        {{}, std::vector<int>(10, -1)},
    };
    for (const auto& [list, ids] : cases)
        EXPECT_EQ(DecodeLegacyMembership(list.data(), list.size(), 10), ids) << list.size();
}

TEST(ClumpCmdLegacy, RecoveryReadsClumpsAndRefusesDamagedArrays) {
    const std::vector<int> index = {2, 5, 9, 0, 1, 4};
    const std::vector<int> counts = {4, 4, 4};
    std::vector<LegacyClump> clumps;
    std::string error;
    // The 12 is the length of the CV list and equals the sum of the three counts, so this input is
    // intact.
    ASSERT_TRUE(
        ReadLegacyClumps(index.data(), index.size(), counts.data(), counts.size(), 12, "", clumps, error));
    ASSERT_EQ(clumps.size(), 3u);
    EXPECT_EQ(clumps[0].members, (std::vector<int>{5, 9}));
    EXPECT_TRUE(clumps[1].members.empty());
    EXPECT_EQ(clumps[2].members, (std::vector<int>{4}));
    EXPECT_EQ(clumps[0].firstCv, 0u);
    // The empty clump in the middle still owns its 4 CVs, so the third one starts at 4 + 4 = 8.
    EXPECT_EQ(clumps[2].firstCv, 8u);
    EXPECT_EQ(clumps[2].cvCount, 4u);

    struct Case {
        std::vector<int> index, counts;
        std::size_t cvs;
        std::string attribute;
    };
    // The last string is the array that must be blamed. In the fourth row the membership is sound,
    // but 4 + 5 = 9 CVs exceed the 8 there are, so the fault lies with the counts.
    const std::vector<Case> damaged = {
        {{2, 5}, {4}, 4, "clumpIndex_side"},            // members past the list
        {{-1, 5}, {4}, 4, "clumpIndex_side"},           // negative count
        {{1, 5}, {4, 4}, 8, "clumpIndex_side"},         // more clumps than the list holds
        {{1, 5, 1, 6}, {4, 5}, 8, "clumpNumCVs_side"},  // CVs past the CV list
        {{1, 5}, {-2}, 8, "clumpNumCVs_side"},          // negative CV count
    };
    for (const Case& c : damaged) {
        // A leftover entry is planted so that the emptiness check below proves the refusal clears
        // the output.
        clumps.assign(1, LegacyClump());
        error.clear();
        EXPECT_FALSE(ReadLegacyClumps(c.index.data(), c.index.size(), c.counts.data(), c.counts.size(), c.cvs,
                                      "_side", clumps, error));
        EXPECT_TRUE(clumps.empty());
        // rfind with position 0 can match only at the start, so the message has to begin with the
        // array's name, to which the "_side" argument has been added.
        EXPECT_EQ(error.rfind(c.attribute, 0), 0u) << error;
    }
}

TEST(ClumpCmdLegacy, TheClumpMapOfAMembershipList) {
    const std::vector<int> index = {2, 5, 9, 0, 1, 4};
    std::map<std::uint64_t, std::uint64_t> map;
    ASSERT_TRUE(ClumpMapFromMembership(index.data(), index.size(), map));
    EXPECT_EQ(map, (std::map<std::uint64_t, std::uint64_t>{{5, 0}, {9, 0}, {4, 2}}));
    const std::vector<int> twice = {1, 3, 1, 3};
    ASSERT_TRUE(ClumpMapFromMembership(twice.data(), twice.size(), map));
    // Strand 3 is listed in clumps 0 and 1, and the later one wins. The entries of the first call
    // are gone too, so the map is replaced, not added to.
    EXPECT_EQ(map, (std::map<std::uint64_t, std::uint64_t>{{3, 1}}));
    // The third list is good for its first clump (strand 2) and breaks only at the count 5, with
    // nothing after it. Entries read before the break must not remain in the map.
    for (const std::vector<int>& bad :
         {std::vector<int>{3, 1}, std::vector<int>{-1}, std::vector<int>{1, 2, 5}}) {
        map[1] = 1;
        EXPECT_FALSE(ClumpMapFromMembership(bad.data(), bad.size(), map));
        EXPECT_TRUE(map.empty());
    }
}

}  // namespace
