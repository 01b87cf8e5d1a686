#pragma once
// The stack sessions' fixture: clump nodes stacked on the one fur node of the cube-sphere session, "A" the
// clump of every strand made by `ymMavoClump -cfw` and the clump tool's clumps made over it, with the tool's
// strokes and presses, the finders of a node's set, curves and place on the fur, and the comparisons of
// grooms the stack tests share.
#include <maya/MFileIO.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ClumpStackSupport.h"

namespace studio {

class ClumpStack : public CubeSphereSession {
protected:
    // A paint stroke of the clump tool with the set selected: three points about the view point of (0, y),
    // one undo step. Out of the set's clumps, its strands returned to their shapes before that set's clumps,
    // or into the clumps nearest to them.
    void paint(const std::string& set, double y, bool out, int addMode = 0) {
        useClumpTool(std::string(out ? "-createMode 2 -paintMode 1 -returnToOriginal true"
                                     : "-createMode 2 -paintMode 0 -addMode " + std::to_string(addMode)) +
                     " -majorRadius 0.35 -minorRadius 0.35");
        ASSERT_TRUE(mel("select -r " + set, false));
        const std::size_t steps = mayasim::undoQueuePosition();
        const short x = WideView::pixelX(0.0), py = WideView::pixelY(y);
        ASSERT_TRUE(mayasim::stroke({{x, py}, {short(x + 2), py}, {short(x + 4), py}}))
            << set << " " << messages(mayasim::MessageKind::Error) << messages(mayasim::MessageKind::Warning);
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }
    void paintOut(const std::string& set, double y) { paint(set, y, true); }

    static int stackOrder(const std::string& tool) {
        return MFnDependencyNode(nodeNamed(tool)).findPlug("stackOrder", true).asInt();
    }
    static unsigned furElement(const std::string& tool) {
        MPlugArray dst;
        MFnDependencyNode(nodeNamed(tool)).findPlug("clumpChanged", true).connectedTo(dst, false, true);
        EXPECT_EQ(dst.length(), 1u) << tool;
        return dst.length() ? dst[0].logicalIndex() : ~0u;
    }
    // The clump tool in manipulate mode with the flags, a press at the view point of (0, y) with `selection`
    // selected, and Enter: one undo step.
    void manipulate(const std::string& selection, const std::string& flags, double y) {
        useClumpTool("-createMode 1 " + flags);
        ASSERT_TRUE(mel("select -r " + selection, false));
        const short x = WideView::pixelX(0.0), py = WideView::pixelY(y);
        EXPECT_TRUE(mayasim::stroke({{x, py}, {x, py}}));
        EXPECT_TRUE(mayasim::completeAction());
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }

public:
    // A stroke or flood of one of the shaping tools over the head's front, one undo step. The brushes
    // reach the strands about (0, 0.5) and (0, -0.5), where the tool's clumps of these sessions lie.
    struct ShapingStep {
        const char* name;
        const char* context;  // the context command; the context is named after the step's tool
        const char* options;  // set with -e each time the step is made
        bool flood;           // the context's flood, else a stroke
        bool enter;           // Enter after the stroke (the clone stamp keeps its last stamp)
    };
    static const std::vector<ShapingStep>& shapingSteps() {
        static const std::vector<ShapingStep> table = {
            {"length flood", "ymMavoLengthContext", "-selectionMode 0 -length 0.3", true, false},
            {"comb stroke", "ymMavoCombContext", "-radius 10 -fallOff 10", false, false},
            {"cut stroke", "ymMavoTrimContext", "", false, false},
            {"bend stroke", "ymMavoBendingContext", "-radius 0.3 -fallOff 0.2 -bendAngleMin 20", false,
             false},
            {"smooth stroke", "ymMavoSmoothContext", "-radius 10 -fallOff 10 -individualStrand false", false,
             false},
            {"clone stamp", "ymMavoCloneStampContext", "-radius 0.3 -fallOff 0 -rotate 1.5", false, true},
        };
        return table;
    }
    // A description as a test's name: its words run together, each capitalised.
    static std::string testName(const std::string& words) {
        std::string name;
        bool up = true;
        for (const char ch : words) {
            if (ch == ' ') {
                up = true;
                continue;
            }
            name += up ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
            up = false;
        }
        return name;
    }

protected:
    // The step on the fur selected, its stroke across the view point of (0, y) from x = -0.3 to 0.3 (the
    // cut's down through the tips beside the head, at x = 1.1 from y = 0.8 to -0.4), then back to selection.
    void shape(const ShapingStep& step, double y) {
        const std::string context = std::string("stack") + step.context;
        if (m_contextsMade.insert(context).second) {
            ASSERT_TRUE(mel(std::string(step.context) + " " + context, false))
                << messages(mayasim::MessageKind::Error);
        }
        // The tools take the fur from a selection made while they are current.
        ASSERT_TRUE(mel("setToolTo " + context + "; select -r " + m_furTransform + "; " + step.context +
                            " -e " + step.options + " " + context,
                        false))
            << step.name << messages(mayasim::MessageKind::Error);
        // Nothing is drawn before the stroke: the tools find the strands where the groom has them, not
        // where the view last drew them.
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        const std::size_t steps = mayasim::undoQueuePosition();
        if (step.flood) {
            ASSERT_TRUE(mel(std::string(step.context) + " -e -flood " + context))
                << step.name << messages(mayasim::MessageKind::Error);
        } else {
            std::vector<mayasim::PointerEvent> path;
            const bool cut = std::strcmp(step.name, "cut stroke") == 0;
            for (int i = 0; i <= 6; ++i) {
                const double t = -0.3 + 0.1 * i;
                path.push_back(
                    cut ? mayasim::PointerEvent{WideView::pixelX(1.1), WideView::pixelY(0.2 - 2.0 * t)}
                        : mayasim::PointerEvent{WideView::pixelX(t), WideView::pixelY(y)});
            }
            ASSERT_TRUE(mayasim::stroke(path)) << step.name;
            if (step.enter) {
                ASSERT_TRUE(mayasim::completeAction()) << step.name;
            }
        }
        EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1) << step.name;
        ASSERT_TRUE(mel("setToolTo selectSuperContext", false));
    }

    // A twist of the set and its reverse: the twist moves the groom, the reverse gives `before` back.
    void twistAndBack(const std::string& set, const Groom& before) {
        ASSERT_TRUE(mel("setAttr " + set + ".twist 90"));
        EXPECT_GT(largestDifference(groom(), before), 0.01f);
        ASSERT_TRUE(mel("setAttr " + set + ".twist 0"));
        EXPECT_LT(largestDifference(groom(), before), 1e-6f);
    }
    // How a stored list of each node's is written into a scene: as saved, left out, or set to a value that
    // does not fit the records.
    enum class Kept { AsSaved, LeftOut, NotFitting };
    // The saved scene written again as `scene` with each node's line of the stored list `brief` as `kept`
    // says, `unfitting` the value that does not fit; how many such lines there were.
    static std::size_t rewriteStoredList(const std::string& saved, const std::string& scene,
                                         const std::string& brief, Kept kept, const std::string& unfitting) {
        std::ifstream in(saved);
        std::ofstream out(scene, std::ios::trunc);
        const std::string quoted = "\"." + brief + "\"";
        std::size_t changed = 0;
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(quoted);
            if (at != std::string::npos) {
                ++changed;
                if (kept == Kept::LeftOut) continue;
                if (kept == Kept::NotFitting) line = line.substr(0, at) + quoted + " " + unfitting;
            }
            out << line << "\n";
        }
        return changed;
    }
    // The clump curves a tool node clumps to, their transforms' names; by their shortest unique paths, as
    // the curves the clump command makes of strands may share their names with another node's.
    static std::vector<std::string> clumpCurvesOf(const std::string& tool) {
        std::vector<std::string> out;
        const MPlug inputs = MFnDependencyNode(nodeNamed(tool)).findPlug("inputClumpCurve", true);
        for (unsigned i = 0; i < inputs.numElements(); ++i) {
            MPlugArray src;
            inputs.elementByPhysicalIndex(i).connectedTo(src, true, false);
            MDagPath path;
            if (src.length() == 1 && MDagPath::getAPathTo(src[0].node(), path) && path.pop())
                out.push_back(path.partialPathName().asChar());
        }
        return out;
    }

    std::set<std::string> m_contextsMade;
};

}  // namespace studio
