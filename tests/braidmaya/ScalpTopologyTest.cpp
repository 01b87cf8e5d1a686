// A braid's stored scalp topology edited in the scene: values that no scalp update can have written
// are refused with a warning and the connections found anew, while the topology as written reads
// back.
#include <maya/MFnDoubleArrayData.h>

#include <sstream>

#include "BraidSessionTest.h"
#include "MayaBraidUtils.h"
#include "core/BraidSet.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"

namespace {

using braidmayatest::BraidSessionTest;
using braidmayatest::DoublesOf;
using braidmayatest::NumberText;

class ScalpTopology : public BraidSessionTest {
protected:
    void SetUp() override {
        BraidSessionTest::SetUp();
        core = makeCore("braidShape");
        ASSERT_NO_FATAL_FAILURE(makeTwoScalpBraids(core));
        node().checkAndUpdateBraids();
        ASSERT_TRUE(mel("ymMavoSetBraidRefPose braidShape; setAttr braidShape.LockTopology 1"));
        node().checkAndUpdateBraids();
        written = DoublesOf(Plug(mayasim::findNode("c1Shape"), "RefScalpTopology"));
    }
    MayaBraidCoreNode& node() const {
        return *static_cast<MayaBraidCoreNode*>(MFnDependencyNode(core).userNode());
    }
    const orvo::trelix::Scalp::Internals& scalp() const { return node().getAllBraids().getScalp().internals(); }
    /// Sets braid 1's stored topology as a script would, then locks the topology again so that the
    /// node reads it back, as the reconstruct command does.
    void store(const MDoubleArray& values) {
        std::ostringstream text;
        text << "setAttr c1Shape.RefScalpTopology -type doubleArray " << values.length();
        for (unsigned k = 0; k < values.length(); ++k) text << " " << NumberText(values[k]);
        ASSERT_TRUE(mel(text.str()));
        ASSERT_TRUE(mel("setAttr braidShape.LockTopology 0"));
        node().checkAndUpdateBraids();
        ASSERT_TRUE(mel("setAttr braidShape.LockTopology 1"));
        mayasim::clearMessages();
        node().checkAndUpdateBraids();
    }
    /// Where braid 1's first site record starts: after the child count and each child's pairs.
    std::size_t firstSiteRecord() const {
        std::size_t at = 2;
        for (std::size_t j = 0; j < std::size_t(written[1]); ++j) at += 1 + 2 * std::size_t(written[at]);
        return at;
    }

    MObject core;
    MDoubleArray written;
};

TEST_F(ScalpTopology, WrittenTopologyReadsBackAndDamagedOnesAreRefusedWithAWarning) {
    ASSERT_GT(written.length(), 10u);
    ASSERT_EQ(written[0], double(written.length()));
    const std::size_t site = firstSiteRecord();
    ASSERT_LT(site + 4, written.length()) << "braid 1 has a site";

    store(written);
    EXPECT_EQ(scalp().diagram.sites, scalp().storedSites.data()) << "read back as written";
    EXPECT_TRUE(warnings().empty());

    struct Case {
        const char* name;
        std::size_t at;
        double value;
        std::string reason;
    };
    const Case cases[] = {
        {"a length past the array", 0, written[0] + 5000,
         "its element 0 claims " + std::to_string(written.length() + 5000) + " values where it holds "},
        {"a site far outside its triangle", site + 2, 4.9e25, "the position of site 0 of child strand "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MDoubleArray edited = written;
        edited[unsigned(c.at)] = c.value;
        store(edited);
        EXPECT_NE(scalp().diagram.sites, scalp().storedSites.data()) << "found anew";
        const std::vector<std::string> said = warnings();
        ASSERT_EQ(said.size(), 1u);
        const std::string start = "ymBraidCore: the stored scalp connections of braid 1 are refused (";
        EXPECT_EQ(said[0].rfind(start, 0), 0u) << said[0];
        EXPECT_NE(said[0].find(c.reason), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("); the connections are found anew"), std::string::npos) << said[0];
        // Said once per read of the curves, not at every scalp update: a groomer's edit of the other
        // curve updates the scalp again (once is enough to show it).
        if (&c != &cases[0]) continue;
        mayasim::clearMessages();
        std::vector<std::string> trace;
        node().setUpdateTrace(&trace);
        MFnNurbsCurve other(mayasim::findNode("c0Shape"));
        ASSERT_TRUE(other.setCV(2, MPoint(2.0, 0.45, 0.1)));
        ASSERT_TRUE(other.updateCurve());
        node().checkAndUpdateBraids();
        node().setUpdateTrace(nullptr);
        EXPECT_NE(std::find(trace.begin(), trace.end(), "updateScalpConnections"), trace.end());
        EXPECT_TRUE(warnings().empty());
    }
}

TEST_F(ScalpTopology, ReadingTheReferencePoseFillsOnlyTheEntriesTheSetHas) {
    // Curves feed inputs 0 and 1; a set with entry 1 only, and one with none.
    MayaBraidPropertiesAttr& attrs = MayaBraidCoreNode::GetAllBraidAttributes();
    orvo::trelix::BraidSet one;
    one.editBraidData(1);
    one.clearBraidData(0);
    ASSERT_EQ(one.getNumBraids(), 2u);
    ASSERT_EQ(one.getBraid(0), nullptr);
    attrs.readRefDataFromCurves(one, core);
    EXPECT_EQ(one.getNumBraids(), 2u);
    EXPECT_EQ(one.getBraid(0), nullptr) << "no entry made for input 0";
    ASSERT_NE(one.getBraid(1), nullptr);
    EXPECT_EQ(one.getBraid(1)->refScalpConnections.size(), written.length()) << "entry 1 read";
    orvo::trelix::BraidSet none;
    attrs.readRefDataFromCurves(none, core);
    EXPECT_EQ(none.getNumBraids(), 0u);
}

}  // namespace
