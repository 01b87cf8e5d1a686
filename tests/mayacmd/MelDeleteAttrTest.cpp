// deleteAttr removes dynamic attributes, from named or selected nodes, as one undo step.
#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

class DeleteAttrTest : public SessionTest {
protected:
    void SetUp() override {
        run("createNode transform -n mars; createNode transform -n venus");
        run("addAttr -ln martians -sn mr -at double mars; setAttr mars.martians 4.5");
        run("addAttr -ln greenMen -sn gm -at double mars");
        run("addAttr -ln martians -at double venus");
        run("addAttr -ln group -at compound -nc 1 mars");
        run("addAttr -ln kid -at double -p group mars");
        run("addAttr -ln spare -at long mars; addAttr -ln spare -at long venus");
        run("connectAttr mars.greenMen venus.translateX");
        mayasim::flushUndo();
    }
    static bool has(const char* node, const char* attr) {
        MSelectionList list;
        list.add(node);
        MObject obj;
        list.getDependNode(0, obj);
        return MFnDependencyNode(obj).hasAttribute(attr);
    }
};

TEST_F(DeleteAttrTest, NamedOrSelectedNodesLoseTheAttributeAndUndoBringsItBack) {
    run("deleteAttr -at mr mars");
    EXPECT_FALSE(has("mars", "martians"));
    EXPECT_TRUE(has("venus", "martians"));
    run("deleteAttr mars.greenMen");
    EXPECT_FALSE(has("mars", "greenMen"));
    EXPECT_FALSE(plug("venus.translateX").isConnected());
    mayasim::undo();
    ASSERT_TRUE(has("mars", "greenMen"));
    EXPECT_TRUE(plug("venus.translateX").isDestination()) << "the broken connection is restored";
    mayasim::undo();
    ASSERT_TRUE(has("mars", "martians"));
    EXPECT_DOUBLE_EQ(plug("mars.martians").asDouble(), 4.5) << "the value is restored";
    mayasim::redo();
    EXPECT_FALSE(has("mars", "martians"));

    // Without an object: every selected node, in one undo step. The empty statement after the
    // select is a statement of its own.
    run("select mars venus;; deleteAttr -at spare");
    EXPECT_FALSE(has("mars", "spare"));
    EXPECT_FALSE(has("venus", "spare"));
    mayasim::undo();
    EXPECT_TRUE(has("mars", "spare"));
    EXPECT_TRUE(has("venus", "spare"));
    run("select -r mars venus;;");
    EXPECT_FALSE(runFailing("deleteAttr -at martians").empty()) << "mars no longer has it";
    EXPECT_TRUE(has("venus", "martians"));
}

TEST_F(DeleteAttrTest, StaticChildAndMissingAttributesAreRefused) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"deleteAttr mars.translateX", "line 1: The attribute 'mars.translateX' is a static attribute and cannot be deleted."},
        {"deleteAttr mars.kid", "line 1: The attribute 'mars.kid' is a child of a compound; delete the whole compound."},
        {"deleteAttr mars.nope", "line 1: No object matches name: mars.nope"},
        {"deleteAttr -at mr pluto", "line 1: No object matches name: pluto"},
        {"deleteAttr mars", "line 1: deleteAttr: name the attribute of mars"},
    };
    for (const Case& c : cases) EXPECT_EQ(runFailing(c.text), std::vector<std::string>{c.error}) << c.text;
    run("select -cl");
    EXPECT_EQ(runFailing("deleteAttr -at mr"),
              std::vector<std::string>{"line 1: deleteAttr: no object given and nothing is selected"});
    // A refusal on one node leaves the others untouched.
    EXPECT_FALSE(runFailing("deleteAttr -at martians venus mars.translateY").empty());
    EXPECT_TRUE(has("venus", "martians"));
    run("deleteAttr mars.group");
    EXPECT_FALSE(has("mars", "kid"));
}

}  // namespace
