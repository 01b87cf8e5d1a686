// The bug tool: its report lines against Python's printf-style formatting of the same formats and
// values, then strokes through the host's event path on the bent groom seen from above (one pixel is
// 0.01 units): which strands and vertices a drag reports by mode, the Shift-drag resize, no undo step.
#include "StrokeSupport.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "YMavoBugReport.h"
#include "YMavoStrandAttributes.h"
#include "bug/YmMavoBugContext.h"
#include "bug/YmMavoBugToolCommand.h"

namespace tooltest {
namespace {

// A double as a Python float of the same value (the sign of a zero included).
std::string exact(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "float(\"%.17g\")", v);
    return buffer;
}

// Python's own %-formatting of `format` with the tuple text `values`, as printed (no added newline).
std::string python(const std::string& format, const std::string& values) {
    const std::string code = "import sys; sys.stdout.write(\"" + format + "\" % (" + values + "))";
    FILE* p = ::popen(("/usr/bin/python3 -c '" + code + "'").c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    std::string out;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(::pclose(p), 0);
    return out;
}

TEST(BugReportTest, LinesMatchPythonsPrintfFormatting) {
    EXPECT_EQ(YMavoBugReport::header(0), python("BUGTOOL: bugMode:%d " + std::string(108, '=') + "\\n", "0,"));
    EXPECT_EQ(YMavoBugReport::header(1), python("BUGTOOL: bugMode:%d " + std::string(108, '=') + "\\n", "1,"));
    const double positions[][3] = {{0.125, -0.125, 1e6}, {-0.005, 0.015, 2.675}, {123456.789, -0.0, 1.0 / 3.0}};
    for (const auto& p : positions)
        EXPECT_EQ(YMavoBugReport::vertexLine(42, 7, p[0], p[1], p[2]),
                  python("BUGTOOL:  index:%d  vertex:%d  position:(%.2f,%.2f,%.2f)\\n",
                         "42, 7, " + exact(p[0]) + ", " + exact(p[1]) + ", " + exact(p[2])));
    YMavoBugReport::StrandSummary s;
    const std::string format =
        "BUGTOOL: idx:%d #v:%d f:%d,%d f1p:%.2f,%.2f uv:%.2f,%.2f denscl:%.2f len:%.2f sep?%d rrt?%d def?%d "
        "clump:%d \\n";
    for (int clump : {-1, 0, 31337}) {
        s.index = 123456789012u;
        s.numVertices = 12;
        s.baseFace = 4095;
        s.subFace = 15;
        s.params[0] = 0.335f;
        s.params[1] = 0.999f;
        s.uv[0] = -0.125f;
        s.uv[1] = 17.0f / 3.0f;
        s.densityScale = 128.0f / 255.0f;
        s.length = 2.675f;
        s.separated = 1;
        s.rootEnabled = 1;
        s.canDeform = 0;
        s.clump = clump;
        const std::string values = "123456789012, 12, 4095, 15, " + exact(s.params[0]) + ", " + exact(s.params[1]) +
                                   ", " + exact(s.uv[0]) + ", " + exact(s.uv[1]) + ", " + exact(s.densityScale) +
                                   ", " + exact(s.length) + ", 1, 1, 0, " + std::to_string(clump);
        EXPECT_EQ(YMavoBugReport::strandLine(s), python(format, values));
    }
}

class BugToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoBugContext", YmMavoBugContextCommand::creator,
                                                    "ymMavoBugToolCommand", YmMavoBugToolCommand::creator));
        ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext bug1; setToolTo bug1"));
        m_context = dynamic_cast<YmMavoBugContext*>(mayasim::findContext("bug1"));
        ASSERT_NE(m_context, nullptr);
    }
    // The report lines of one plain drag event at (x, y).
    std::vector<std::string> reportAt(short x, short y) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(mayasim::stroke({{x, y}, {x, y}, {x, y}}));
        std::istringstream text(testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            if (line.rfind("BUGTOOL:", 0) == 0) lines.push_back(line);
        return lines;
    }
    double distance(const Yvec3<float>& p, int x, int y) {
        return std::hypot((p.x + 0.5) * 100.0 - x, (p.y + 0.5) * 100.0 - y);
    }
    YmMavoBugContext* m_context = nullptr;
};

TEST_F(BugToolTest, ModeZeroSummarisesEachEnabledStrandUnderTheCircleOnce) {
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> p = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext -e -r 12 -bm 0 bug1"));
    const std::size_t steps = mayasim::undoQueueLength();
    const std::vector<std::string> lines = reportAt(100, 100);
    EXPECT_EQ(mayasim::undoQueueLength(), steps) << "not undoable: no step";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "BUGTOOL: bugMode:0 " + std::string(108, '='));
    const std::regex summary("BUGTOOL: idx:(\\d+) #v:(\\d+) f:\\d+,\\d+ f1p:\\S+ uv:\\S+ denscl:\\S+ len:\\S+ "
                             "sep\\?\\d rrt\\?1 def\\?\\d clump:(-?\\d+) ");
    std::set<int> reported;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[k], m, summary)) << lines[k];
        EXPECT_TRUE(reported.insert(std::stoi(m[1])).second) << "once per strand";
        EXPECT_EQ(std::stoul(m[2]), n);
        EXPECT_EQ(m[3], "-1") << "no ClumpID attribute";
    }
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        double nearest = 1e9;
        for (std::size_t v = 0; v < n; ++v) nearest = std::min(nearest, distance(p[s * n + v], 100, 100));
        if (nearest < 10.5) {
            EXPECT_TRUE(reported.count(int(s))) << s;
        }
        if (nearest > 13.5) {
            EXPECT_FALSE(reported.count(int(s))) << s;
        }
    }
    // With "ClumpID" the summaries carry it; a strand switched off is left out.
    const int off = *reported.begin();
    auto* clumps = groom().attributes().createAttribute<int>("ClumpID", 1, 0);
    ASSERT_NE(clumps, nullptr);
    clumps->updateNumStrands(groom().numStrands());
    for (std::size_t s = 0; s < groom().numStrands(); ++s) clumps->value(s) = int(s) * 3;
    groom().startUpdatingStrands();
    groom().strands()[std::size_t(off)]->isRootEnabled(false);
    groom().stopUpdatingStrands(YMavoFur::StrandSetChanged);
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    std::set<int> again;
    for (const std::string& line : reportAt(100, 100)) {
        std::smatch m;
        if (!std::regex_match(line, m, summary)) continue;
        again.insert(std::stoi(m[1]));
        EXPECT_EQ(std::stoi(m[3]), std::stoi(m[1]) * 3);
    }
    EXPECT_FALSE(again.count(off));
    EXPECT_EQ(again.size() + 1, reported.size());
}

TEST_F(BugToolTest, ModeOneReportsEachVertexInsideAndModeTwoNothing) {
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> p = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext -e -r 8 -bm 1 bug1"));
    const std::vector<std::string> lines = reportAt(100, 100);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BUGTOOL: bugMode:1 " + std::string(108, '='));
    const std::regex vertex("BUGTOOL:  index:(\\d+)  vertex:(\\d+)  position:\\((\\S+),(\\S+),(\\S+)\\)");
    std::map<int, int> perStrand;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[k], m, vertex)) << lines[k];
        const std::size_t s = std::stoul(m[1]), v = std::stoul(m[2]);
        ASSERT_LT(v, n);
        const Yvec3<float>& q = p[s * n + v];
        EXPECT_LT(distance(q, 100, 100), 9.5) << lines[k];
        EXPECT_NEAR(std::stod(m[3]), q.x, 0.0051);
        EXPECT_NEAR(std::stod(m[4]), q.y, 0.0051);
        ++perStrand[int(s)];
    }
    bool several = false;
    for (const auto& [s, count] : perStrand) several = several || count > 1;
    EXPECT_TRUE(several) << "a strand standing under the circle has several vertices inside";
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext -e -bm 2 bug1"));
    EXPECT_TRUE(reportAt(100, 100).empty());
}

TEST_F(BugToolTest, ShiftDragResizesTheCircleAndNeverBelowZero) {
    const int shift = MEvent::shiftKey;
    ASSERT_TRUE(mayasim::press({100, 100}));
    ASSERT_TRUE(mayasim::drag({120, 105, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->radius(), 25);
    ASSERT_TRUE(mayasim::drag({-300, 105, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->radius(), 0);
    ASSERT_TRUE(mayasim::release({-300, 105}));
    // Shift after a plain drag starts from the radius then, measured from the last plain drag.
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext -e -r 10 -bm 2 bug1"));
    ASSERT_TRUE(mayasim::press({100, 100}));
    ASSERT_TRUE(mayasim::drag({110, 100}));
    ASSERT_TRUE(mayasim::drag({115, 100, MEvent::kLeftMouse, shift}));
    EXPECT_EQ(m_context->radius(), 15);
    ASSERT_TRUE(mayasim::release({115, 100}));
}

TEST_F(BugToolTest, WithoutAFurNodeOrWithTheWrongArgumentsTheCommandFails) {
    ASSERT_TRUE(MGlobal::clearSelectionList());
    expectError("YmMavoBugToolCommand::doIt() - No Fur node selected");
    EXPECT_TRUE(reportAt(100, 100).empty());
    MSelectionList fur;
    fur.add(MFnDagNode(m_node).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(fur));
    expectError("ymMavoBugCommand::redoIt() wrong number of args. got 2 wanted 4");
    EXPECT_FALSE(mayasim::executeMel("ymMavoBugToolCommand 1 2"));
}

}  // namespace
}  // namespace tooltest
