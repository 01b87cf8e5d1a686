// A braid core node's output arrays pulled whole: as a getAttr of the array, a count of its elements or a
// connection of the whole array pulls them, before any element is read.
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BraidSessionTest.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::LeafText;

class OutputArrayPull : public BraidSessionTest {
protected:
    /// Two braids (their seeds pinned, so that two scenes made alike hold the same fibers and guides)
    /// with fly-away guides to find and a debris node placing instances on the first.
    void makeScene() {
        core = makeCore("braidShape");
        makeCurve("c0", 6, 1.0, 0.3);
        makeCurve("c1", 6, 0.8, 0.2);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
        ASSERT_TRUE(
            mel("setAttr c0Shape.NumFibers 60; setAttr c1Shape.NumFibers 60; setAttr c0Shape.RandomSeed 2; "
                "setAttr c1Shape.RandomSeed 3; setAttr braidShape.FlyAwayGuideToFiberRatio 0.6"));
        ASSERT_TRUE(
            mel("createNode transform -n d0; createNode ymBraidDebris -n d0Shape -p d0; "
                "setAttr d0Shape.inDebrisDensity 3; ymMavoConnectBraidDebrisToCurve d0Shape c0"));
    }
    /// An edit that changes every output of both braids: strand counts, hull segments, fibers, debris.
    bool edit() {
        return mel(
            "setAttr c1Shape.NumStrands0 4; setAttr braidShape.BHullSegmentLength 0.5; "
            "setAttr c0Shape.NumFibers 61; setAttr d0Shape.inDebrisDensity 4");
    }
    /// Each element of the output below braid element `braid` (all of it for a flat output, one braid's
    /// child elements for a compound one), pulled element by element: plug name to value text.
    std::map<std::string, std::string> elements(const char* output, bool compound) {
        std::map<std::string, std::string> out;
        MPlug top = Plug(core, output);
        for (unsigned b = 0; b < 2; ++b) {
            MPlug element = top.elementByLogicalIndex(b);
            if (!compound) {
                out[element.name().asChar()] = Normalised(LeafText(element));
                continue;
            }
            // A braid's first elements, one past its strands among them, then every other element held
            // (the guides' and debris meshes' pass writes the braid's whole array).
            MPlug child = element.child(0);
            for (unsigned k = 0; k < kFirstElements; ++k) {
                const MPlug e = child.elementByLogicalIndex(k);
                out[e.name().asChar()] = Normalised(LeafText(e));
            }
            MIntArray held;
            child.getExistingArrayAttributeIndices(held);
            for (unsigned k = 0; k < held.length(); ++k) {
                const MPlug e = child.elementByLogicalIndex(unsigned(held[k]));
                out[e.name().asChar()] = Normalised(LeafText(e));
            }
        }
        return out;
    }
    /// An element past a braid's strands holds an empty curve when pulled while its array is dirty, and no
    /// data when the array is clean (the host's default): both are no curve, as the exports read them.
    static std::string Normalised(const std::string& text) {
        return text.rfind("curve degree 0 form 0 cvs 0:", 0) == 0 ? "null" : text;
    }
    /// The nodes the export command made and what each shape holds.
    static std::map<std::string, std::string> exported(const std::string& command) {
        std::map<std::string, std::string> out;
        const std::vector<std::string> before = mayasim::nodeNames();
        if (!mayasim::executeMel(command + " braidShape")) {
            out["(failed)"] = command;
            return out;
        }
        for (const std::string& name : mayasim::nodeNames()) {
            if (std::find(before.begin(), before.end(), name) != before.end()) continue;
            const MObject node = mayasim::findNode(name.c_str());
            std::string text = MFnDependencyNode(node).typeName().asChar();
            if (node.hasFn(MFn::kMesh)) text += " " + std::to_string(MFnMesh(node).numPolygons());
            if (node.hasFn(MFn::kNurbsCurve)) text += " " + std::to_string(MFnNurbsCurve(node).numCVs());
            out[name] = text;
        }
        return out;
    }
    /// The names of the entries that differ between two readings, a line each.
    static std::string differences(const std::map<std::string, std::string>& whole,
                                   const std::map<std::string, std::string>& alone) {
        std::string out;
        for (const auto& [name, text] : alone) {
            const auto it = whole.find(name);
            if (it == whole.end())
                out += name + ": missing after the whole pull\n";
            else if (it->second != text)
                out += name + ": " + it->second.substr(0, 60) + " after the whole pull, " +
                       text.substr(0, 60) + " pulled alone\n";
        }
        for (const auto& [name, text] : whole)
            if (!alone.count(name)) out += name + ": only after the whole pull\n";
        return out;
    }

    static constexpr unsigned kFirstElements = 6;
    MObject core;
};

// Every output array of the node, pulled whole before any of its elements (the array itself; for a compound
// output also braid 1's element and that element's child array), on a fresh scene and after an edit that
// changes every output: each element read after it, and the export of the output's kind, hold what the
// same scene gives when each element is pulled alone. The host marks a whole pull that the node leaves to it
// clean with nothing written, so without the node writing the elements beneath it each element held no data
// (a fresh scene) or the state before the edit, and the exports made nothing or the old shapes.
TEST_F(OutputArrayPull, EachOutputPulledWholeHoldsWhatEachElementsOwnPullGives) {
    struct Row {
        const char* output;
        bool compound;
        const char* exportCommand;  // null where no export of its kind exists
    };
    const Row rows[] = {
        {"outBoundingHulls", false, nullptr},
        {"outBoundingHullsNumSegments", false, nullptr},
        {"outBraidMeshes", false, "ymMavoExportBraidMeshes"},
        {"outBraidCurves", true, "ymMavoExportBraidCurves"},
        {"outBraidFlyAwayGuides", true, "ymMavoExportBraidFlyAwayGuides"},
        {"outBakedDebris", true, "ymMavoExportBakedBraidDebris"},
    };
    enum Form { kArray, kBraidElement, kChildArray };
    for (const Row& row : rows) {
        for (const Form form : {kArray, kBraidElement, kChildArray}) {
            if (form != kArray && !row.compound) continue;
            for (const bool edited : {false, true}) {
                SCOPED_TRACE(std::string(row.output) +
                             (form == kArray          ? ", the array"
                              : form == kBraidElement ? ", braid 1's element"
                                                      : ", braid 1's child array") +
                             (edited ? ", after an edit" : ", fresh"));
                // The scene as a user has it: evaluated element by element, then edited.
                const auto prepare = [&] {
                    session.resetScene();
                    makeScene();
                    if (!edited) return;
                    Plug(core, "outUpToDate").asBool();
                    elements(row.output, row.compound);
                    ASSERT_TRUE(edit());
                };
                prepare();
                const std::map<std::string, std::string> alone = elements(row.output, row.compound);
                const std::map<std::string, std::string> exportedAlone =
                    row.exportCommand ? exported(row.exportCommand) : std::map<std::string, std::string>();

                prepare();
                MPlug whole = Plug(core, row.output);
                if (form != kArray) whole = whole.elementByLogicalIndex(1);
                if (form == kChildArray) whole = whole.child(0);
                // An array counts its elements; a compound element is read as one value.
                if (whole.isArray())
                    whole.evaluateNumElements();
                else
                    whole.asMObject();
                const std::map<std::string, std::string> afterWhole = elements(row.output, row.compound);
                EXPECT_EQ(differences(afterWhole, alone), "");
                std::size_t withData = 0;
                for (const auto& [name, text] : alone) withData += text != "null" && text != "0";
                EXPECT_GT(withData, 0u) << "the output holds something to compare";
                if (row.exportCommand) {
                    EXPECT_EQ(differences(exported(row.exportCommand), exportedAlone), "");
                }
            }
        }
    }
}

}  // namespace
