// Ramp texts and the default ramps against outside references, and the module's tool-settings scripts and
// icons: the scripts parse with the host's MEL checker and run headless after each reset action; every icon
// opens with an independent reader.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <mayasim/Interface.h>
#include <mayasim/Scripting.h>

#include "StrokeSupport.h"
#include "YRampText.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoWirePinContext.h"
#include "color/YmMavoColorContext.h"
#include "coil/YmMavoCoilManipContext.h"
#include "debris/YmMavoDebrisContext.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "mavotest/Process.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

namespace tooltest {
namespace {

namespace fs = std::filesystem;

const fs::path kModule = fs::path(MAVO_SOURCE_TREE) / "src/maya/module";

YsplineAttr::Keys parse(const std::string& text) { return YRampText::parse(text.data(), text.size()); }

TEST(RampText, TriplesKeyedByPositionLaterWinsPartialTripleDropped) {
    struct Case {
        const char* text;
        std::vector<std::tuple<float, float, int>> keys;  // position, value, code
    };
    const Case cases[] = {
        {"1,0,2,0,1,2", {{0.0f, 1.0f, 2}, {1.0f, 0.0f, 2}}},
        {"0,1,2,1,0,2", {{0.0f, 1.0f, 2}, {1.0f, 0.0f, 2}}},
        {"1,0,2,0.5,0,3", {{0.0f, 0.5f, 3}}},
        {"1,0,2,0", {{0.0f, 1.0f, 2}}},
        {"", {}},
        {"1,,0,,2", {{0.0f, 1.0f, 2}}},
        {"x,0.5,1", {{0.5f, 0.0f, 1}}},
        {"nan,0,1,1,inf,1,1,1,1", {{1.0f, 1.0f, 1}}},
    };
    for (const Case& c : cases) {
        const YsplineAttr::Keys keys = parse(c.text);
        ASSERT_EQ(keys.size(), c.keys.size()) << c.text;
        for (const auto& [position, value, code] : c.keys) {
            ASSERT_TRUE(keys.count(position)) << c.text;
            EXPECT_EQ(keys.at(position).first, value) << c.text;
            EXPECT_EQ(int(keys.at(position).second), code) << c.text;
        }
    }
    // The length bounds the read: nothing past it counts, and no terminator is needed.
    const char unterminated[] = {'1', ',', '0', ',', '2', ',', '9'};
    EXPECT_EQ(YRampText::parse(unterminated, 5).size(), 1u);
    YsplineAttr spline;
    YRampText::parse("", 0, spline, "1,0,2,0,1,2");
    EXPECT_EQ(spline.keys().size(), 2u) << "an empty text takes the default when asked to";
}

// The tools' default ramps at 101 points: smooth keys (code 2) against scipy's CubicHermiteSpline with the
// neighbours' tangents, ease keys (code 3) against the smoothstep formula, steps against the lower key.
TEST(RampText, DefaultRampsAgreeWithScipyAndTheSmoothstepFormula) {
    const std::vector<std::string> ramps = {"1,0,2,0,1,2", "0,1,2,1,0,2", "0,0,2,1,1,2", "1,0,1,0,1,1",
                                            "0,0,3,1,1,3", "0,0,2,1,0.4,2,0.5,1,2"};
    std::ostringstream ours;
    ours.precision(9);
    for (const std::string& r : ramps) {
        YsplineAttr spline;
        YRampText::parse(r.data(), r.size(), spline);
        for (int i = 0; i <= 100; ++i) ours << spline.getValue(float(i) / 100.0f) << (i < 100 ? " " : "\n");
    }
    const std::string script = R"(
import sys
import numpy as np
from scipy.interpolate import CubicHermiteSpline
for text in sys.argv[1:]:
    n = [float(v) for v in text.split(',')]
    keys = sorted({n[i + 1]: (n[i], int(n[i + 2])) for i in range(0, len(n) - 2, 3)}.items())
    xs = [k for k, _ in keys]; ys = [v for _, (v, _) in keys]; codes = [c for _, (_, c) in keys]
    slopes = []
    for j in range(len(xs)):
        if 0 < j < len(xs) - 1:
            slopes.append(0.5 * (ys[j + 1] - ys[j - 1]) / (xs[j + 1] - xs[j - 1]))
        else:
            slopes.append(0.0)
    hermite = CubicHermiteSpline(xs, ys, slopes) if len(xs) > 1 else None
    out = []
    for t in np.linspace(0.0, 1.0, 101):
        if t <= xs[0]: v = ys[0]
        elif t >= xs[-1]: v = ys[-1]
        else:
            j = max(i for i in range(len(xs)) if xs[i] <= t)
            u = (t - xs[j]) / (xs[j + 1] - xs[j])
            code = codes[j]
            if code == 1: v = ys[j]
            elif code == 0: v = ys[j] + u * (ys[j + 1] - ys[j])
            elif code == 3: v = ys[j] + (ys[j + 1] - ys[j]) * (3 * u * u - 2 * u ** 3)
            else: v = float(hermite(t))
        out.append(repr(v))
    print(' '.join(out))
)";
    std::vector<std::string> argv = {mavotest::systemPython(), "-c", script};
    argv.insert(argv.end(), ramps.begin(), ramps.end());
    const mavotest::ProcessResult reference = mavotest::runProcess(argv);
    ASSERT_EQ(reference.exitCode, 0);
    std::istringstream a(ours.str()), b(reference.out);
    double x = 0.0, y = 0.0;
    int count = 0;
    while (b >> y) {
        ASSERT_TRUE(a >> x);
        EXPECT_NEAR(x, y, 1e-6) << "value " << count;
        ++count;
    }
    EXPECT_EQ(count, 101 * int(ramps.size()));
}

TEST(ModuleFiles, EveryIconOpensWithAnIndependentReader) {
    for (const YmMavoToolIdentity& tool : YmMavoToolIdentities::kTools) {
        const fs::path icon = kModule / "icons" / tool.icon;
        ASSERT_TRUE(fs::exists(icon)) << icon;
        const std::string name = tool.icon;
        mavotest::ProcessResult r;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".svg") {
            r = mavotest::runProcess({"/usr/bin/xmllint", "--noout", icon.string()});
        } else {
            r = mavotest::runProcess({mavotest::systemPython(), "-c",
                                      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
                                      "print(im.size[0], im.size[1])",
                                      icon.string()});
            EXPECT_EQ(r.out, "32 32\n") << name;
        }
        EXPECT_EQ(r.exitCode, 0) << name;
    }
}

class ScriptsTest : public StrokeTest {};

// The contexts that name their icon themselves rather than through the identities' table above: each icon
// is in the module and opens with an independent reader, so that with the table every tool's icon is checked.
TEST_F(ScriptsTest, EveryContextsOwnIconIsInTheModule) {
    YmMavoWirePinContext wirePin;
    YmMavoClumpToolContext clump;
    YmMavoCoilManipContext coil;
    YmMavoStrandSelectContext strandSelect;
    YmMavoColorContext colour;
    YmMavoDebrisContext debris;
    for (const MPxContext* context :
         std::initializer_list<const MPxContext*>{&wirePin, &clump, &coil, &strandSelect, &colour, &debris}) {
        const std::string name = context->image(MPxContext::kImage1).asChar();
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        const fs::path icon = kModule / "icons" / name;
        ASSERT_TRUE(fs::exists(icon)) << icon;
        const bool svg = name.size() > 4 && name.substr(name.size() - 4) == ".svg";
        const mavotest::ProcessResult r =
            svg ? mavotest::runProcess({"/usr/bin/xmllint", "--noout", icon.string()})
                : mavotest::runProcess({mavotest::systemPython(), "-c",
                                        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n",
                                        icon.string()});
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST_F(ScriptsTest, ValuesProceduresParseAndRunAfterEachResetAction) {
    mayasim::setScriptPath({(kModule / "scripts").string()});
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(kModule / "scripts"))
        if (entry.path().extension() == ".mel") scripts.push_back(entry.path());
    EXPECT_GE(scripts.size(), 15u);
    for (const fs::path& path : scripts) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        mayasim::MelSyntaxError error;
        EXPECT_TRUE(mayasim::checkMelSyntax(text.str(), &error))
            << path.filename() << ":" << error.line << ":" << error.column << " " << error.message;
    }
    for (const char* tool : {"ymMavoCombContext", "ymMavoSmoothContext", "ymMavoCloneStampContext"}) {
        ASSERT_TRUE(mayasim::executeMel(std::string(tool) + " t_" + tool + "; setToolTo t_" + tool));
        ASSERT_TRUE(mayasim::movePointer({5, 5}));
        mayasim::clearMessages();
        ASSERT_TRUE(mayasim::executeMel(std::string(tool) + " -e -reset t_" + tool));
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty()) << tool;
        // The procedure ran: it exists now, sourced from its file.
        MCommandResult exists;
        ASSERT_TRUE(mayasim::executeMel(std::string("exists ") + tool + "Values", exists));
        int yes = 0;
        exists.getResult(yes);
        EXPECT_EQ(yes, 1) << tool;
    }
    // The procedures of tools not in this build return at once, and setCurveLengthLock runs on a selection.
    for (const char* call : {"ymMavoBugContextValues(\"x\")", "ymMavoBendingContextValues(\"x\")",
                             "ymMavoEccentricityContextValues(\"x\")", "select -cl; setCurveLengthLock 1"})
        EXPECT_TRUE(mayasim::executeMel(call)) << call;
}

}  // namespace
}  // namespace tooltest

namespace tooltest {
namespace {

// With the settings window open (its controls made to exist), a smooth resize updates the sliders and the
// feedback line, and the comb's Values procedure fills its sliders from the context.
TEST_F(ScriptsTest, OpenSettingsControlsFollowResizesAndResets) {
    mayasim::setScriptPath({(kModule / "scripts").string()});
    mayasim::makeControl("intSliderGrp", "ymMavoSmoothContextRadiusSlider");
    mayasim::makeControl("intSliderGrp", "ymMavoSmoothContextFalloffSlider");
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext smooth1; setToolTo smooth1"));
    // A press, then Shift drags ending 10 right of and 5 above the press: the radius grows by 15.
    ASSERT_TRUE(mayasim::press({100, 100}));
    ASSERT_TRUE(mayasim::drag({104, 102, MEvent::kLeftMouse, MEvent::shiftKey}));
    ASSERT_TRUE(mayasim::drag({110, 105, MEvent::kLeftMouse, MEvent::shiftKey}));
    EXPECT_EQ(mayasim::controlValues("ymMavoSmoothContextRadiusSlider").at("-value"), "20");
    EXPECT_EQ(mayasim::controlValues("ymMavoSmoothContextFalloffSlider").at("-value"), "50");
    const mayasim::FeedbackLine line = mayasim::feedbackLine();
    EXPECT_EQ(line.title, "ymMavoSmooth");
    EXPECT_EQ(line.values.at(0), 20.0);
    // Dragging far left never takes the radius below 0.
    ASSERT_TRUE(mayasim::drag({0, 0, MEvent::kLeftMouse, MEvent::shiftKey}));
    EXPECT_EQ(mayasim::controlValues("ymMavoSmoothContextRadiusSlider").at("-value"), "0");
    ASSERT_TRUE(mayasim::release({0, 0}));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u) << "the press's command is finalised, a step without strands";

    mayasim::makeControl("floatSliderGrp", "ymMavoCombContextRadiusSlider");
    mayasim::makeControl("floatSliderGrp", "ymMavoCombContextStrengthSlider");
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1"));
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -radius 7 -strength 1.5 comb1; ymMavoCombContextValues(\"comb1\")"));
    EXPECT_EQ(std::stod(mayasim::controlValues("ymMavoCombContextRadiusSlider").at("-value")), 7.0);
    EXPECT_EQ(std::stod(mayasim::controlValues("ymMavoCombContextStrengthSlider").at("-value")), 1.5);
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -reset comb1"));
    EXPECT_EQ(std::stod(mayasim::controlValues("ymMavoCombContextRadiusSlider").at("-value")), 5.0);
}

}  // namespace
}  // namespace tooltest
