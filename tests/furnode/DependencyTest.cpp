// The fur node's declared dependencies: the host's affects table against the dependency table of the
// data folder, and the plugs a change of each input really dirties.
#include "FurNodeTestSupport.h"

#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MNodeMessage.h>
#include <maya/MObjectArray.h>
#include <maya/MPxLocatorNode.h>

#include <map>
#include <set>

namespace furnodetest {
namespace {

using Table = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::string attributeName(const MObject& attr) { return MFnAttribute(attr).name().asChar(); }

// Input -> the attributes it affects directly, in declaration order.
std::map<std::string, std::vector<std::string>> directlyAffected(const Table& table) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [affected, inputs] : table)
        for (const auto& input : inputs) out[input].push_back(affected);
    return out;
}

// Everything a change of input dirties through the declared pairs, following affected attributes on.
std::set<std::string> closure(const std::map<std::string, std::vector<std::string>>& direct, const std::string& input) {
    std::set<std::string> seen;
    std::vector<std::string> todo{input};
    while (!todo.empty()) {
        const std::string at = todo.back();
        todo.pop_back();
        const auto it = direct.find(at);
        if (it == direct.end()) continue;
        for (const auto& next : it->second)
            if (seen.insert(next).second) todo.push_back(next);
    }
    return seen;
}

class DependencyTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        table = readDependencyTable();
        node = createFurNode();
    }
    MObject attribute(const std::string& name) {
        if (name == "MPxLocatorNode::visibility") return MPxLocatorNode::visibility;
        if (name == "MPxNode::state") return MPxNode::state;
        return MFnDependencyNode(node).attribute(MString(name.c_str()));
    }
    std::string plainName(const std::string& name) {
        return name == "MPxLocatorNode::visibility" ? "visibility" : name == "MPxNode::state" ? "nodeState" : name;
    }

    // Reads every affected attribute so that each is clean before a change.
    void cleanAllOutputs() {
        for (const auto& [affected, inputs] : table) {
            MPlug plug(node, attribute(affected));
            MDataHandle handle = plug.asMDataHandle();
            plug.destructHandle(handle);
        }
    }

    // Rewrites the input's current value (its first element for an array), which counts as a change.
    bool touch(const std::string& name) {
        MPlug plug(node, attribute(name));
        if (plug.isArray()) plug = plug.elementByLogicalIndex(0);
        MStatus status;
        MDataHandle handle = plug.asMDataHandle(&status);
        if (!status) return false;
        status = plug.setMDataHandle(handle);
        plug.destructHandle(handle);
        return bool(status);
    }

    static void collect(MObject&, MPlug& plug, void* data) {
        static_cast<std::set<std::string>*>(data)->insert(attributeName(plug.attribute()));
    }

    Table table;
    MObject node;
};

TEST_F(DependencyTest, TableHoldsTheDeclaredPairs) {
    std::size_t pairs = 0;
    for (const auto& entry : table) pairs += entry.second.size();
    // 202, the three inputs that decide arch_strandVerticesAction, the update the bake records follow,
    // the cache mode that decides both intersector lists, and the clump records every strand's clump
    // is read from
    EXPECT_EQ(pairs, 209u);
    EXPECT_EQ(table.size(), 33u + 2u);  // furPtr and copyFurFnPtr are listed as groups of their own
}

// Each of the node's own attributes affects exactly the attributes the table lists for it, in order.
TEST_F(DependencyTest, HostAffectsTableMatches) {
    const auto direct = directlyAffected(table);
    for (const auto& line : readAttributeTable()) {
        SCOPED_TRACE(line.longName);
        MObjectArray affected;
        ASSERT_TRUE(MFnDependencyNode(node).getAffectedAttributes(attribute(line.longName), affected));
        std::vector<std::string> names;
        for (unsigned i = 0; i < affected.length(); ++i) names.push_back(attributeName(affected[i]));
        const auto it = direct.find(line.longName);
        EXPECT_EQ(names, it == direct.end() ? std::vector<std::string>{} : it->second);
    }
    // The inherited inputs reach update too.
    for (const MObject& inherited : {MPxLocatorNode::visibility, MPxNode::state}) {
        MObjectArray affected;
        MFnDependencyNode(node).getAffectedAttributes(inherited, affected);
        bool reachesUpdate = false;
        for (unsigned i = 0; i < affected.length(); ++i) reachesUpdate |= attributeName(affected[i]) == "update";
        EXPECT_TRUE(reachesUpdate);
    }
}

// Changing each input dirties exactly what the declared pairs reach from it.
TEST_F(DependencyTest, ChangingEachInputDirtiesExactlyItsOutputs) {
    // Each input is touched on a node with neither mesh nor groom file nor deformer data, and every stage says so.
    expectError(mavotest::kNoSurfaceToGrowOn);
    expectError("Failed to obtain deformer data");
    expectError("has no groom file");
    const auto direct = directlyAffected(table);
    std::set<std::string> inputs;
    for (const auto& entry : direct) inputs.insert(entry.first);
    // A few attributes that affect nothing, to see that they dirty nothing.
    for (const char* quiet : {"growthJitter", "meshStrandWetness", "meshStrandFlexibility", "meshMaskEnablement",
                              "aiMatte", "clumpCVs"})
        inputs.insert(quiet);
    std::set<std::string> dirtied;
    MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(node, collect, &dirtied);
    int touched = 0;
    // The outputs of a new node start dirty and the first reads settle them without any dirty message.
    cleanAllOutputs();
    cleanAllOutputs();
    for (const auto& input : inputs) {
        SCOPED_TRACE(input);
        // Settling one output can dirty another (the compound output feeds update), so read until a
        // pass dirties nothing.
        for (int pass = 0; pass < 5; ++pass) {
            dirtied.clear();
            cleanAllOutputs();
            if (dirtied.empty()) break;
        }
        ASSERT_TRUE(dirtied.empty());
        if (!touch(input)) {
            ADD_FAILURE() << "could not change " << input;
            continue;
        }
        ++touched;
        std::set<std::string> expected;
        for (const auto& name : closure(direct, input)) expected.insert(plainName(name));
        // The retired flow output is computed afresh at every read and never left clean to be dirtied.
        expected.erase("flowFromStrandArray");
        std::set<std::string> outputs;
        for (const auto& name : dirtied)
            if (name != plainName(input)) outputs.insert(name);
        // Only the node's declared outputs count; an input's own plug and its parents are not outputs.
        std::set<std::string> declared;
        for (const auto& [affected, unused] : table) declared.insert(affected);
        std::set<std::string> dirtiedOutputs;
        for (const auto& name : outputs)
            if (declared.count(name)) dirtiedOutputs.insert(name);
        EXPECT_EQ(dirtiedOutputs, expected);
    }
    MMessage::removeCallback(id);
    EXPECT_EQ(touched, static_cast<int>(inputs.size()));
}

}  // namespace
}  // namespace furnodetest
