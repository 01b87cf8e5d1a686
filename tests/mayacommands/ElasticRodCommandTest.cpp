// ymMavoElasticRod from MEL: the rest shape of a hanging hair as a curve, its segments' angles from the
// vertical, the tip heights over shorter and shorter rods, the paths, lengths and segment counts it
// refuses, and the rods whose solve stops before their rest shape.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>

#include <maya/MDagModifier.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>
#include <mavotest/FdCapture.h>
#include <mavotest/MessageCapture.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "CommandTestSupport.h"
#include "YElasticRodEquilibrium.h"
#include "YMavoFurGrowth.h"

namespace {

class ElasticRodCommandTest : public commandtest::CommandTest {
protected:
    std::vector<MObject> curves() {
        std::vector<MObject> out;
        for (MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve); !it.isDone(); it.next()) out.push_back(it.currentItem());
        return out;
    }
    // Takes away the curves and the file a run made.
    void clear(const std::string& path) {
        for (const MObject& curve : curves()) {
            MDagModifier m;
            ASSERT_TRUE(m.deleteNode(curve));
            ASSERT_TRUE(m.doIt());
        }
        std::remove(path.c_str());
    }
    static std::vector<std::pair<double, double>> rows(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::pair<double, double>> out;
        double a, b;
        while (in >> a >> b) out.emplace_back(a, b);
        return out;
    }
};

TEST_F(ElasticRodCommandTest, TheDefaultRodHangsFromTheOriginAsACurveOf33EditPoints) {
    ASSERT_TRUE(curves().empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    mavotest::FdCapture err(2);
    ASSERT_TRUE(mel("ymMavoElasticRod -gc"));
    const std::string printed = err.finish();
    EXPECT_NE(printed.find("31: phi="), std::string::npos);
    EXPECT_NE(printed.find("32: 0.000000 -20.0"), std::string::npos) << printed.substr(printed.size() - 200);
    EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "not an undo step";
    const std::vector<MObject> made = curves();
    ASSERT_EQ(made.size(), 1u);
    MFnNurbsCurve curve(made[0]);
    EXPECT_EQ(curve.degree(), 3);
    MPointArray cvs;
    ASSERT_TRUE(curve.getCVs(cvs));
    EXPECT_EQ(cvs.length(), 33u + 2u) << "33 edit points on a cubic";
    EXPECT_LT(cvs[0].distanceTo(MPoint(0, 0, 0)), 1e-6);
    EXPECT_LT(cvs[cvs.length() - 1].distanceTo(MPoint(0, -20, 0)), 1e-3);
    for (unsigned i = 0; i < cvs.length(); ++i) {
        EXPECT_NEAR(cvs[i].x, 0.0, 1e-3) << i;
        EXPECT_NEAR(cvs[i].z, 0.0, 1e-3) << i;
    }
}

TEST_F(ElasticRodCommandTest, VerticalAnglesHaveOneLinePerSegmentFromTheTip) {
    const std::string path = sceneFile("angles.txt");
    // -generateCurve loses to the export; three segments are raised to eight.
    ASSERT_TRUE(mel("ymMavoElasticRod -gc -ns 3 -eva \"" + path + "\""));
    EXPECT_TRUE(curves().empty());
    const auto lines = rows(path);
    ASSERT_EQ(lines.size(), 8u);
    for (const auto& line : lines) EXPECT_NEAR(line.second, 0.0, 2e-3);
    // The rod is sampled at n + 1 points evenly along its length: each line is a sample interval's middle.
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(lines[k].first, 2.5 * (double(k) + 0.5), 1e-3) << k;
    // A rod clamped sideways leans off the vertical, most at the root.
    ASSERT_TRUE(mel("ymMavoElasticRod -rt 1 0 0 -rcd 0 1 0 -eva \"" + path + "\""));
    const auto side = rows(path);
    ASSERT_EQ(side.size(), 32u);
    EXPECT_GT(side.back().second, 1.3);
    EXPECT_LT(side.back().second, M_PI / 2 + 1e-9);
    for (std::size_t k = 1; k < side.size(); ++k) EXPECT_LE(side[k - 1].second, side[k].second + 1e-9) << k;
}

TEST_F(ElasticRodCommandTest, TheDataSetHasAHundredShorterRodsWithTheirTipHeights) {
    const std::string path = sceneFile("data.txt");
    ASSERT_TRUE(mel("ymMavoElasticRod -ns 8 -len 10 -bds \"" + path + "\""));
    const auto lines = rows(path);
    ASSERT_EQ(lines.size(), 100u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_NEAR(lines[k].first, 0.1 * double(100 - k) / 100.0, 1e-6) << k;
        EXPECT_NEAR(lines[k].second, -lines[k].first, 1e-5) << "hanging straight down, in metres";
    }
}

TEST_F(ElasticRodCommandTest, NoOperationOrAnUnwritablePathFails) {
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoElasticRod -len 3"));
    const std::vector<std::string> shown = hostInfos();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 21), "YmMavoElasticRodCmd\n\n");
    for (const char* flag : {"-bds", "-eva"}) {
        SCOPED_TRACE(flag);
        mayasim::clearMessages();
        mavotest::FdCapture err(2);
        EXPECT_FALSE(mel(std::string("ymMavoElasticRod ") + flag + " \"" + sceneFile("missing/out.txt") + "\""));
        EXPECT_EQ(err.finish(), "") << "refused before any solve";
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                  std::vector<std::string>{"Could not open file: " + sceneFile("missing/out.txt")});
    }
}

TEST_F(ElasticRodCommandTest, SegmentCountsNoSolveCanTakeOrHoldAreRefusedBeforeAnything) {
    // Counts the solver cannot index, one just past what 10 s of one core solves (about 1.5 ms a segment),
    // and the largest it can index when this process cannot hold its solve; a machine that can hold that
    // one leaves it out, as the run would take hours.
    const mavotest::ScopedAddressSpaceLimit limit(std::uint64_t(1) << 30);
    ASSERT_TRUE(limit.set());
    std::vector<long long> refused = {2147483647LL, YElasticRods::MaxSegmentCount + 1LL, 6667LL};
    if (YElasticRods::leastEquilibriumBytes(YElasticRods::MaxSegmentCount) >
        YMavoFurGrowth::processMemoryBound())
        refused.push_back(YElasticRods::MaxSegmentCount);
    const std::string path = sceneFile("refused.txt");
    for (const long long n : refused) {
        for (const std::string& operation :
             std::vector<std::string>{"-gc", "-eva \"" + path + "\"", "-bds \"" + path + "\""}) {
            SCOPED_TRACE(std::to_string(n) + " " + operation);
            mayasim::clearMessages();
            mavotest::FdCapture err(2);
            EXPECT_FALSE(mel("ymMavoElasticRod -ns " + std::to_string(n) + " " + operation));
            EXPECT_EQ(err.finish(), "") << "refused before any solve";
            const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Error);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind("ymMavoElasticRod -- -numSegments " + std::to_string(n) + ": ", 0), 0u)
                << shown[0];
            EXPECT_TRUE(curves().empty());
            EXPECT_FALSE(std::ifstream(path).good()) << "no file written";
        }
    }
    // A count that fits still solves.
    ASSERT_TRUE(mel("ymMavoElasticRod -ns 100 -eva \"" + path + "\""));
    EXPECT_EQ(rows(path).size(), 100u);
}

TEST_F(ElasticRodCommandTest, NonFiniteDirectionsAndLengthsAreRefusedBeforeAnything) {
    // Without a finite direction, length or material value the rod has no rest shape: a NaN tangent
    // was taken as +x, a NaN curvature direction or mass density stopped the solve at its first guess,
    // and a NaN length wrote angles of NaN, each reported as success.
    const std::string path = sceneFile("nonfinite.txt");
    const struct {
        const char* flags;
        const char* flag;
    } cases[] = {
        {"-rt (1e309 - 1e309) 1e-300 4.9e-324 -length 4.1875 -nt 0", "-rootTangent"},
        {"-rt 1e309 (-1e309) 0", "-rootTangent"},
        {"-rcd 0 0 (1e309 - 1e309)", "-rootCurvDir"},
        {"-len (1e309 - 1e309)", "-length"},
        {"-len 1e309", "-length"},
        {"-lmd (1e309 - 1e309)", "-linearMassDensity"},
        {"-nc 1e309", "-naturalCurvature"},
        {"-nt (-1e309)", "-naturalTwisting"},
        {"-bs (1e309 - 1e309)", "-bendingStiffness"},
        {"-ts 1e309", "-twistingStiffness"},
    };
    for (const auto& c : cases) {
        for (const std::string& operation : std::vector<std::string>{"-gc", "-eva \"" + path + "\""}) {
            SCOPED_TRACE(std::string(c.flags) + " " + operation);
            mayasim::clearMessages();
            mavotest::FdCapture err(2);
            EXPECT_FALSE(mel(std::string("ymMavoElasticRod -ns 8 ") + c.flags + " " + operation));
            EXPECT_EQ(err.finish(), "") << "refused before any solve";
            EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                      std::vector<std::string>{std::string("ymMavoElasticRod -- ") + c.flag +
                                               " takes finite values."});
            EXPECT_TRUE(curves().empty());
            EXPECT_FALSE(std::ifstream(path).good()) << "no file written";
        }
    }
}

TEST_F(ElasticRodCommandTest, LengthsPastWhatTheRodsPointsHoldAreRefusedBeforeAnything) {
    // At 1e300 cm the solve stopped on an energy that was not finite and -gc failed saying nothing,
    // while -eva wrote angles of NaN and -bds tip heights of -inf, both reported as success; from
    // about 1.5e20 cm on, the segments of eight no longer square in single precision.
    const std::string path = sceneFile("long.txt");
    const struct {
        const char* length;
        bool refused;
    } cases[] = {
        {"1e300", true},  {"-1e300", true}, {"1e50", true},
        {"1.5e20", true}, {"1e20", false},  {"-1e20", false},
    };
    for (const auto& c : cases) {
        for (const std::string& operation :
             std::vector<std::string>{"-gc", "-eva \"" + path + "\"", "-bds \"" + path + "\""}) {
            SCOPED_TRACE(std::string(c.length) + " " + operation);
            mayasim::clearMessages();
            mavotest::FdCapture err(2);
            const bool ran =
                bool(mel(std::string("ymMavoElasticRod -ns 8 -len ") + c.length + " " + operation));
            const std::string printed = err.finish();
            const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Error);
            if (c.refused) {
                EXPECT_FALSE(ran);
                EXPECT_EQ(printed, "") << "refused before any solve";
                EXPECT_EQ(shown, std::vector<std::string>{
                                     "ymMavoElasticRod -- -length takes values from -1e+20 to 1e+20 cm."});
                EXPECT_TRUE(curves().empty());
                EXPECT_FALSE(std::ifstream(path).good()) << "no file written";
                clear(path);
                continue;
            }
            EXPECT_TRUE(ran);
            EXPECT_TRUE(shown.empty());
            if (operation == "-gc") {
                const std::vector<MObject> made = curves();
                EXPECT_EQ(made.size(), 1u);
                for (const MObject& curve : made) {
                    MPointArray cvs;
                    ASSERT_TRUE(MFnNurbsCurve(curve).getCVs(cvs));
                    for (unsigned i = 0; i < cvs.length(); ++i)
                        EXPECT_TRUE(std::isfinite(cvs[i].x) && std::isfinite(cvs[i].y) &&
                                    std::isfinite(cvs[i].z))
                            << i;
                }
            } else {
                const auto lines = rows(path);
                EXPECT_EQ(lines.size(), operation[1] == 'e' ? 8u : 100u);
                for (const auto& line : lines)
                    EXPECT_TRUE(std::isfinite(line.first) && std::isfinite(line.second))
                        << line.first << " " << line.second;
            }
            clear(path);
        }
    }
}

TEST_F(ElasticRodCommandTest, ARodWhosePointsCoincideMakesNoCurveAndSaysSo) {
    // A rod of no length has all its points at the root, and one far below a centimetre has them too
    // close for single precision: no curve passes through them, and -gc failed saying nothing.
    for (const char* length : {"0", "1e-300"}) {
        SCOPED_TRACE(length);
        mayasim::clearMessages();
        EXPECT_FALSE(mel(std::string("ymMavoElasticRod -ns 8 -gc -len ") + length));
        EXPECT_EQ(
            mayasim::messageTexts(mayasim::MessageKind::Error),
            std::vector<std::string>{std::string("ymMavoElasticRod -- The points of a rod of length ") +
                                     length + " cm lie on top of each other; no curve passes through them."});
        EXPECT_TRUE(curves().empty());
    }
}

TEST_F(ElasticRodCommandTest, ARodWhoseSolveStopsEarlyMakesNothingAndFails) {
    // Each of these stops the solve early, on a damped system that is singular (no twisting
    // or no stiffness at all, values whose products overflow or vanish) or on an energy that is not
    // finite. The rod was left at its first guess, leaning off the root tangent, and -gc made a curve
    // of it, -eva wrote its angles and -bds its tip heights, each reported as success.
    const std::string path = sceneFile("unsolved.txt");
    const char* const cases[] = {
        "-ts 0", "-bs 0 -ts 0", "-bs 1e200", "-lmd 1e200", "-nc 1e300", "-bs 1e-300 -ts 1e-300",
    };
    const struct {
        std::string flags;
        const char* ending;
    } operations[] = {
        {"-gc", "no curve is made."},
        {"-eva \"" + path + "\"", "no file is written."},
        {"-bds \"" + path + "\"", "no file is written."},
    };
    for (const char* flags : cases) {
        for (const auto& operation : operations) {
            // A path that held nothing still holds nothing; a file that was there is left as it was.
            for (const bool existing : {false, true}) {
                if (operation.flags == "-gc" && existing) continue;
                SCOPED_TRACE(std::string(flags) + " " + operation.flags + (existing ? " over a file" : ""));
                if (existing) std::ofstream(path) << "kept\n";
                mayasim::clearMessages();
                mavotest::MessageCapture solver;
                mavotest::FdCapture err(2);
                EXPECT_FALSE(mel(std::string("ymMavoElasticRod -ns 8 ") + flags + " " + operation.flags));
                err.finish();
                const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Error);
                EXPECT_EQ(shown.size(), 1u);
                const std::string text = shown.empty() ? std::string() : shown[0];
                const std::string ending = operation.ending;
                EXPECT_EQ(text.rfind("ymMavoElasticRod -- The rod of length ", 0), 0u) << text;
                EXPECT_NE(
                    text.find(
                        " cm found no rest shape: its solve stopped on a singular or non-finite system"),
                    std::string::npos)
                    << text;
                EXPECT_TRUE(text.size() >= ending.size() &&
                            text.substr(text.size() - ending.size()) == ending)
                    << text;
                EXPECT_NE(solver.warnings().find("the solve stops"), std::string::npos)
                    << "the solver says why";
                EXPECT_TRUE(curves().empty());
                if (existing) {
                    std::ostringstream kept;
                    kept << std::ifstream(path).rdbuf();
                    EXPECT_EQ(kept.str(), "kept\n");
                } else {
                    EXPECT_FALSE(std::ifstream(path).good()) << "no file written";
                }
                clear(path);
            }
        }
    }
    // The same rod with its twisting stiffness back solves; the error names the length that found no
    // rest shape, for -bds the first of its shorter and shorter rods.
    ASSERT_TRUE(mel("ymMavoElasticRod -ns 8 -eva \"" + path + "\""));
    EXPECT_EQ(rows(path).size(), 8u);
    for (const std::string& operation : {std::string("-gc"), "-bds \"" + path + "\""}) {
        SCOPED_TRACE(operation);
        clear(path);
        mayasim::clearMessages();
        EXPECT_FALSE(mel("ymMavoElasticRod -ns 8 -ts 0 -len 12.5 " + operation));
        const std::vector<std::string> shown = mayasim::messageTexts(mayasim::MessageKind::Error);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ((shown.empty() ? std::string() : shown[0])
                      .rfind("ymMavoElasticRod -- The rod of length 12.5 cm found no rest shape", 0),
                  0u);
        EXPECT_TRUE(curves().empty());
        EXPECT_FALSE(std::ifstream(path).good());
    }
}

}  // namespace
