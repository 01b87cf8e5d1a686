// ymMavoDisplayProperty from MEL: the properties fur nodes can show, the one shown, and setting it with
// undo that takes the attribute away again.
#include <gtest/gtest.h>

#include <maya/MFnAttribute.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <set>

#include "CommandTestSupport.h"
#include "YMavoStrandAttributes.h"

namespace {

class DisplayPropertyCommandTest : public commandtest::CommandTest {
protected:
    static void addAttribute(YMavoFur& fur, const char* name, bool displayable) {
        YMavoStrandAttributes& table = fur.attributes();
        YMavoStrandAttributes::AttributeInterface* a = table.findAttribute(name);
        if (!a) a = table.createAttribute<float>(name, 1, 0.0f);
        ASSERT_NE(a, nullptr);
        a->setFlags(displayable ? (a->flags() | YMavoStrandAttributes::Displayable)
                                : (a->flags() & ~unsigned(YMavoStrandAttributes::Displayable)));
    }
    std::vector<std::string> strings(const MCommandResult& r) {
        MStringArray a;
        EXPECT_TRUE(r.getResult(a));
        std::vector<std::string> out;
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i].asChar());
        return out;
    }
};

TEST_F(DisplayPropertyCommandTest, AllPropertiesAreTheBuiltInOnesThenEachDisplayableNameOnceInByteOrder) {
    const MObject second = secondFurNode();
    YMavoFur& other = *userNode(second)->fur(false);
    addAttribute(groom(), "Wetness", true);
    addAttribute(groom(), "ClumpID", true);
    addAttribute(other, "ClumpID", true);
    addAttribute(other, "aLowerCase", true);
    addAttribute(groom(), "NotShown", false);
    std::set<std::string> displayable;
    for (YMavoFur* fur : {&groom(), &other})
        for (const auto* a : fur->attributes().attributes())
            if (a->flags() & YMavoStrandAttributes::Displayable) displayable.insert(a->name());
    std::vector<std::string> want = {"StrandColour", "IsSeparated", "CanDeform", "StrandIndex"};
    want.insert(want.end(), displayable.begin(), displayable.end());
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + " " + MFnDependencyNode(second).name().asChar() +
                        "; ymMavoDisplayProperty -qap",
                    r));
    const std::vector<std::string> got = strings(r);
    EXPECT_EQ(got, want);
    // Upper case before lower case, as bytes compare.
    const auto clump = std::find(got.begin(), got.end(), "ClumpID");
    const auto lower = std::find(got.begin(), got.end(), "aLowerCase");
    ASSERT_NE(clump, got.end());
    EXPECT_LT(clump, lower);
    EXPECT_EQ(std::count(got.begin(), got.end(), "ClumpID"), 1);
    EXPECT_EQ(std::find(got.begin(), got.end(), "NotShown"), got.end());
    // Nothing selected: the built-in names alone.
    ASSERT_TRUE(mel("select -cl; ymMavoDisplayProperty -qap", r));
    EXPECT_EQ(strings(r), (std::vector<std::string>{"StrandColour", "IsSeparated", "CanDeform", "StrandIndex"}));
}

TEST_F(DisplayPropertyCommandTest, SettingAddsTheAttributeAndUndoTakesItAwayAgain) {
    const MObject second = secondFurNode();
    const std::string both = "select -r " + transformName() + " " + MFnDependencyNode(second).name().asChar() + "; ";
    const std::string before = sceneText();
    MFnDependencyNode fn(m_node);
    ASSERT_FALSE(fn.hasAttribute("DisplayedProperty"));
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel(both + "ymMavoDisplayProperty -sp Wetness"));
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1);
    for (const MObject& node : {m_node, second}) {
        MFnDependencyNode f(node);
        ASSERT_TRUE(f.hasAttribute("DisplayedProperty"));
        EXPECT_EQ(std::string(f.findPlug("DisplayedProperty", true).asString().asChar()), "Wetness");
        MFnAttribute a(f.attribute("DisplayedProperty"));
        EXPECT_TRUE(a.isHidden());
        EXPECT_TRUE(a.isKeyable());
        EXPECT_TRUE(a.isStorable());
    }
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + std::string(MFnDependencyNode(second).name().asChar()) + " " + transformName() +
                        "; ymMavoDisplayProperty -qp",
                    r));
    MString shown;
    ASSERT_TRUE(r.getResult(shown));
    EXPECT_EQ(std::string(shown.asChar()), "Wetness");
    EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1) << "queries are no undo steps";
    const std::string after = sceneText();
    // A second set changes only the value; its undo gives it back.
    ASSERT_TRUE(mel(both + "ymMavoDisplayProperty -sp ClumpID"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(std::string(fn.findPlug("DisplayedProperty", true).asString().asChar()), "Wetness");
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(fn.hasAttribute("DisplayedProperty"));
    EXPECT_EQ(sceneText(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sceneText(), after);
}

TEST_F(DisplayPropertyCommandTest, OneOperationPerCallAndNoneDoesNothing) {
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoDisplayProperty -qap -sp Wetness"));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              std::vector<std::string>{"Only one operation can be executed at a time."});
    EXPECT_FALSE(MFnDependencyNode(m_node).hasAttribute("DisplayedProperty"));
    const std::string before = sceneText();
    const std::size_t steps = mayasim::undoQueuePosition();
    EXPECT_TRUE(mel("select -r " + transformName() + "; ymMavoDisplayProperty"));
    EXPECT_EQ(sceneText(), before);
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoDisplayProperty -qp", r));
    MString shown("x");
    ASSERT_TRUE(r.getResult(shown));
    EXPECT_EQ(shown.length(), 0u);
}

}  // namespace
