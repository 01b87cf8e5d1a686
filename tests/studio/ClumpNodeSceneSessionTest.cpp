// Clump nodes read back from a scene: a node whose set was hidden when the scene was saved, a groom whose
// density changed under its clump nodes before the save, and stored lists a damaged file gives wrong. Each
// node read takes its place in the stack whatever it evaluated, and keeps of its records what still fits.
#include <maya/MFileIO.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ClumpStackSupport.h"

namespace studio {

class ClumpNodeScene : public CubeSphereSession {
protected:
    // The values of one stored list as a scene writes them: the words after its count.
    using Values = std::vector<std::string>;
    // The saved scene written again as `scene`, each node's line of each stored list named (by its short
    // name) in `changes` with its values changed by that list's function, the count written again to fit;
    // how many lines were changed.
    static std::size_t rewriteLists(const std::string& saved, const std::string& scene,
                                    const std::map<std::string, std::function<void(Values&)>>& changes) {
        std::ifstream in(saved);
        std::ofstream out(scene, std::ios::trunc);
        std::size_t changed = 0;
        for (std::string line; std::getline(in, line);) {
            for (const auto& [brief, change] : changes) {
                const std::size_t at = line.find("\"." + brief + "\" -type \"");
                if (at == std::string::npos) continue;
                const std::size_t type = line.find('"', at + brief.size() + 11);
                const std::size_t end = line.rfind(';');
                if (type == std::string::npos || end == std::string::npos || end < type) break;
                std::istringstream words(line.substr(type + 2, end - type - 2));
                std::size_t count = 0;
                words >> count;
                Values values;
                for (std::string w; words >> w;) values.push_back(w);
                change(values);
                const bool vectors = line.compare(at + brief.size() + 11, 11, "vectorArray") == 0;
                std::string rewritten = line.substr(0, type + 1) + " " +
                                        std::to_string(vectors ? values.size() / 3 : values.size());
                for (const std::string& w : values) rewritten += " " + w;
                line = rewritten + ";";
                ++changed;
                break;
            }
            out << line << "\n";
        }
        return changed;
    }
    // The warnings the session gave that say `words`.
    static std::size_t warningsSaying(const std::string& words) {
        std::size_t count = 0;
        for (const std::string& t : mayasim::messageTexts(mayasim::MessageKind::Warning))
            count += t.find(words) != std::string::npos ? 1 : 0;
        return count;
    }
    static bool allFinite(const Groom& g) {
        for (const auto& strand : g.strands)
            for (const Yvec3<float>& p : strand)
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        return true;
    }

    // The scene at `scene` brought back: opened, or imported into an empty scene (where the nodes keep
    // their names).
    void readBack(const std::string& scene, bool import) {
        if (import) {
            ASSERT_TRUE(mel("file -f -new", false));
            ASSERT_TRUE(mel("file -i \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        } else {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        }
        ASSERT_NO_FATAL_FAILURE(makeWideView());
    }
};

class ClumpNodeSceneRead : public ClumpNodeScene, public ::testing::WithParamInterface<bool> {};

// B's set hidden when the scene is saved: after the scene is read back, an edit of the earlier node A
// re-applies B's clump as the same edit did before saving, and showing the set again changes nothing.
TEST_P(ClumpNodeSceneRead, ALaterNodeWithItsSetHiddenStaysInTheStack) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::size_t> members = differing(overA, groom());
    ASSERT_GT(members.size(), 40u);
    const MPointArray curve = curveOf(b);
    const std::string hidden = transformOf(setOf(b));
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 0")) << messages(mayasim::MessageKind::Error);
    const Groom saved = groom();
    const double tips = meanTipDistance(saved, members, curve);
    const std::string scene = m_files.file("hidden.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    ASSERT_GT(largestDifference(twisted, saved), 0.01f);
    ASSERT_LT(meanTipDistance(twisted, members, curve), 1.1 * tips) << "B's members stay on B's curve";

    ASSERT_NO_FATAL_FAILURE(readBack(scene, GetParam()));
    EXPECT_TRUE(groom() == saved) << "by up to " << largestDifference(groom(), saved);
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_LT(meanTipDistance(groom(), members, curve), 1.1 * tips) << "before saving " << tips;
    EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted) << " on "
                                    << differing(groom(), twisted).size() << " strands";
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 1")) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == twisted) << "shown again, by up to " << largestDifference(groom(), twisted);
}

// The fur's density lowered under A and B, which have not evaluated since, and the scene saved: read back,
// both nodes bind without a word, and edits of A and then of B give what the same edits gave before saving.
TEST_P(ClumpNodeSceneRead, NodesOnAFurWhoseDensityWasLoweredAreSavedAsTheFurIs) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::size_t grown = groom().size();
    // Saved with nothing pulled since the change: the save itself brings the groom up to date.
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".masterDensity 100")) << messages(mayasim::MessageKind::Error);
    const std::string scene = m_files.file("lowered.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const Groom lowered = groom();
    ASSERT_LT(lowered.size(), grown);
    const std::vector<std::string> edits = {"setAttr " + setOf(a) + ".twist 90",
                                            "setAttr " + setOf(b) + ".twist -90"};
    std::vector<Groom> after;
    for (const std::string& e : edits) {
        ASSERT_TRUE(mel(e)) << e << messages(mayasim::MessageKind::Error);
        after.push_back(groom());
        EXPECT_GT(largestDifference(after.back(), after.size() > 1 ? after[after.size() - 2] : lowered),
                  0.01f)
            << e << " clumps";
    }

    mayasim::clearMessages();
    ASSERT_NO_FATAL_FAILURE(readBack(scene, GetParam()));
    EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
    EXPECT_EQ(messages(mayasim::MessageKind::Warning), "");
    EXPECT_TRUE(groom() == lowered) << "by up to " << largestDifference(groom(), lowered);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        ASSERT_TRUE(mel(edits[i])) << edits[i] << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == after[i])
            << edits[i] << " after reading, by up to " << largestDifference(groom(), after[i]) << " on "
            << differing(groom(), after[i]).size() << " strands";
    }
}

// A scene whose clump records name strands its groom lacks (written by a build that saved the records of a
// groom before its density went down): each node reads the records that name a strand, says how many it left
// out, and an edit after opening gives what it gave before saving.
TEST_P(ClumpNodeSceneRead, StoredRecordsOfStrandsTheGroomLacksAreLeftOutAndTheRestRead) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom saved = groom();
    const std::string written = m_files.file("records.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(written.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    // Two records more for each node: the strand just past the groom's last and a negative index, each
    // with its shape, no clump, no jitter and nothing kept.
    const std::string past = std::to_string(saved.size());
    const auto append = [](Values more) {
        return [more](Values& v) { v.insert(v.end(), more.begin(), more.end()); };
    };
    const std::string scene = m_files.file("stale.ma");
    ASSERT_EQ(rewriteLists(written, scene,
                           {{"ofi", append({past, "-3"})},
                            {"ofs", append(Values(3 * 2 * saved.strands[0].size(), "0.5"))},
                            {"cid", append({"-1", "-1"})},
                            {"ols", append({"1", "1"})},
                            {"oks", append({"0", "0"})}}),
              10u);
    mayasim::clearMessages();
    ASSERT_NO_FATAL_FAILURE(readBack(scene, GetParam()));
    EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
    for (const std::string& node : {a, b})
        EXPECT_EQ(
            warningsSaying("YmMavoClumpToolNode " + node + ": 2 of " + std::to_string(saved.size() + 2) +
                           " stored strand records name no strand of the fur object's " + past +
                           " and were left out"),
            1u)
            << messages(mayasim::MessageKind::Warning);
    EXPECT_TRUE(groom() == saved) << "by up to " << largestDifference(groom(), saved);
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted) << " on "
                                    << differing(groom(), twisted).size() << " strands";
}

// A scene with B's active set frozen whose stored lists beside the records were damaged (the file edited by
// hand or cut short): a list that does not fit is left out with a warning naming the node and the list, and
// the scene opens as a scene without that list does: the frozen groom, and on the thaw B's clumps, every
// vertex finite.
TEST_F(ClumpNodeScene, DamagedStoredListsAreLeftOutWithAWarning) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom clumped = groom();
    ASSERT_TRUE(mel("setAttr " + b + ".freezeActiveSet 0"));
    const Groom frozen = groom();
    ASSERT_FALSE(frozen == clumped);
    const std::string saved = m_files.file("frozen.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    const std::string thaw = "setAttr " + b + ".freezeActiveSet 1";
    const std::size_t records = frozen.size();
    const struct {
        const char* what;
        const char* brief;
        std::function<void(Values&)> change;
        const char* list;
        std::vector<std::string> warned;  // the nodes that warn
    } cases[] = {
        // Only B, frozen, keeps clumped shapes.
        {"a NaN in the clumped shapes",
         "cls",
         [](Values& v) {
             if (!v.empty()) v[4] = "nan";
         },
         "clumped shapes",
         {b}},
        {"an infinite clumped shape",
         "cls",
         [](Values& v) {
             if (!v.empty()) v.back() = "inf";
         },
         "clumped shapes",
         {b}},
        {"a let-go flag more than the records",
         "oks",
         [](Values& v) { v.push_back("0"); },
         "shapes of strands let go",
         {a, b}},
        {"a let-go flag of 2", "oks", [](Values& v) { v[1] = "2"; }, "shapes of strands let go", {a, b}},
        {"a length scale too few", "ols", [](Values& v) { v.pop_back(); }, "length scales", {a, b}},
        {"an infinite length scale", "ols", [](Values& v) { v[0] = "inf"; }, "length scales", {a, b}},
        // No record was reset: the list is empty.
        {"a reset length where no record was reset",
         "orl",
         [](Values& v) { v.push_back("1"); },
         "reset lengths",
         {a, b}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scene =
            m_files.file(std::string("damaged-") + c.brief + std::to_string(&c - cases) + ".ma");
        ASSERT_EQ(rewriteLists(saved, scene, {{c.brief, c.change}}), 2u) << "each node keeps the list";
        mayasim::clearMessages();
        ASSERT_NO_FATAL_FAILURE(readBack(scene, false));
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
        for (const std::string& node : {a, b}) {
            const bool warned = std::find(c.warned.begin(), c.warned.end(), node) != c.warned.end();
            EXPECT_EQ(
                warningsSaying("YmMavoClumpToolNode " + node + ": the stored " + c.list + " do not fit its " +
                               std::to_string(records) + " records and were left out"),
                warned ? 1u : 0u)
                << node << "\n"
                << messages(mayasim::MessageKind::Warning);
        }
        EXPECT_EQ(warningsSaying("YmMavoClumpToolNode"), c.warned.size())
            << messages(mayasim::MessageKind::Warning);
        EXPECT_TRUE(groom() == frozen) << "by up to " << largestDifference(groom(), frozen);
        // Saved again, the scene holds no value the damage brought in.
        const std::string again =
            m_files.file(std::string("again-") + c.brief + std::to_string(&c - cases) + ".ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(again.c_str())));
        std::ifstream written(again);
        std::size_t notFinite = 0;
        for (std::string word; written >> word;) notFinite += word == "nan" || word == "inf" ? 1 : 0;
        EXPECT_EQ(notFinite, 0u);
        ASSERT_TRUE(mel(thaw)) << messages(mayasim::MessageKind::Error);
        const Groom thawed = groom();
        EXPECT_TRUE(allFinite(thawed));
        EXPECT_TRUE(thawed == clumped) << "by up to " << largestDifference(thawed, clumped);
    }
}

// A, B and a jitter of B's clump, then the fur's vertices per strand or its density changed, with nothing
// evaluated since: the groom is at once what the nodes give on the changed strands (each set's twist and its
// reverse give it back), and the scene saved and read back gives the same groom for the same next edits,
// with every stored list read and none left out.
INSTANTIATE_TEST_SUITE_P(OpenAndImport, ClumpNodeSceneRead, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Imported") : std::string("Opened");
                         });

class ClumpNodeStrandChange : public ClumpNodeScene,
                              public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(ClumpNodeStrandChange, ClumpNodesFollowAChangeOfTheFursStrandsAtOnceAndAsTheScenesReadBack) {
    const char* const change = std::get<0>(GetParam());
    {
        const std::string a = clumpEveryStrand();
        const std::string b = toolCreateAt(0.5);
        ASSERT_FALSE(a.empty() || b.empty());
        MPlugArray curve;
        MFnDependencyNode(nodeNamed(b))
            .findPlug("inputClumpCurve", true)
            .elementByPhysicalIndex(0)
            .connectedTo(curve, true, false);
        ASSERT_EQ(curve.length(), 1u);
        const std::string jittered = transformOf(MFnDependencyNode(curve[0].node()).name().asChar());
        ASSERT_TRUE(mel("select -r " + jittered + "; ymMavoClump -jtr 0.8 0.9", false))
            << messages(mayasim::MessageKind::Error);
        const Groom before = groom();
        ASSERT_TRUE(mel("setAttr " + m_furShape + change)) << messages(mayasim::MessageKind::Error);
        const Groom changed = groom();
        ASSERT_FALSE(changed == before);
        for (const std::string& set : {setOf(a), setOf(b)}) {
            ASSERT_TRUE(mel("setAttr " + set + ".twist 60") && mel("setAttr " + set + ".twist 0"));
            EXPECT_LT(largestDifference(groom(), changed), 1e-6f) << set << ".twist and back";
        }
        const std::string scene = m_files.file("changed.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
        const std::vector<std::string> edits = {"setAttr " + setOf(a) + ".twist 90",
                                                "setAttr " + setOf(b) + ".packingMagnitude 0.25"};
        std::vector<Groom> after;
        for (const std::string& e : edits) {
            ASSERT_TRUE(mel(e)) << e;
            after.push_back(groom());
        }
        mayasim::clearMessages();
        ASSERT_NO_FATAL_FAILURE(readBack(scene, std::get<1>(GetParam())));
        EXPECT_EQ(warningsSaying("YmMavoClumpToolNode"), 0u) << messages(mayasim::MessageKind::Warning);
        EXPECT_TRUE(groom() == changed) << "read, by up to " << largestDifference(groom(), changed);
        for (std::size_t i = 0; i < edits.size(); ++i) {
            ASSERT_TRUE(mel(edits[i])) << edits[i];
            EXPECT_TRUE(groom() == after[i])
                << edits[i] << " after reading, by up to " << largestDifference(groom(), after[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ClumpNodeStrandChange,
                         ::testing::Combine(::testing::Values(".cvsPerStrand 8", ".masterDensity 100"),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             const std::string change = std::get<0>(info.param);
                             return std::string(change.find("cvs") != std::string::npos ? "CvsPerStrand"
                                                                                        : "MasterDensity") +
                                    (std::get<1>(info.param) ? "Imported" : "Opened");
                         });

}  // namespace studio
