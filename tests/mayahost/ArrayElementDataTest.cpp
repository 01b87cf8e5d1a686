// Data values (meshes, int arrays) travelling from an element of one array plug into an element of
// another, read alone or with the whole array.
#include <gtest/gtest.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

// Registers a sink node type with array inputs for meshes and int arrays and a source type with an
// int array output, connects them, and reads single elements back from the sink. Neither class
// overrides compute, so what the sink returns has to arrive through its connections. The static
// attribute objects are filled in by initialize while registerNode runs, so both registrations
// come before a plug is built from them.
class ArraySink : public MPxNode {
public:
    static void* creator() { return new ArraySink; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        meshes = t.create("meshes", "ms", MFnData::kMesh);
        // setArray acts on the attribute the function set created last, so it has to run before
        // the next create.
        t.setArray(true);
        lists = t.create("lists", "ls", MFnData::kIntArray);
        t.setArray(true);
        addAttribute(meshes);
        addAttribute(lists);
        return MStatus::kSuccess;
    }
    static MObject meshes, lists;
};
MObject ArraySink::meshes, ArraySink::lists;

class ArraySource : public MPxNode {
public:
    static void* creator() { return new ArraySource; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        lists = t.create("outLists", "ol", MFnData::kIntArray);
        t.setArray(true);
        addAttribute(lists);
        return MStatus::kSuccess;
    }
    static MObject lists;
};
MObject ArraySource::lists;

TEST(ArrayElementDataTest, ElementsCarryTheirSourcesData) {
    mayasim::Session session;
    ASSERT_TRUE(mayasim::registerNode("simArraySink", MTypeId(0x0007F101), ArraySink::creator, ArraySink::initialize));
    ASSERT_TRUE(
        mayasim::registerNode("simArraySource", MTypeId(0x0007F102), ArraySource::creator, ArraySource::initialize));
    MObject cube = makeCube();
    MObject shapeNode = MFnDagNode(cube).child(0);
    MObject sink = mayasim::createNode("simArraySink");
    MObject source = mayasim::createNode("simArraySource");
    MIntArray values;
    values.append(4);
    values.append(-2);
    MFnIntArrayData fn;
    // The value goes to logical index 5 with no lower element set, so a mix-up with the physical
    // index, which is 0 here, would show.
    ASSERT_TRUE(MPlug(source, ArraySource::lists).elementByLogicalIndex(5).setValue(fn.create(values)));

    MDGModifier mod;
    // The element numbers differ, 0 upstream and 3 downstream, so the read has to follow the
    // connection and cannot reuse its own index.
    ASSERT_TRUE(mod.connect(MFnDependencyNode(shapeNode).findPlug("worldMesh", true).elementByLogicalIndex(0),
                            MPlug(sink, ArraySink::meshes).elementByLogicalIndex(3)));
    // Arrays joined as wholes pair their elements by logical index: sink element 5 reads source
    // element 5.
    ASSERT_TRUE(mod.connect(MPlug(source, ArraySource::lists), MPlug(sink, ArraySink::lists)));
    ASSERT_TRUE(mod.doIt());

    // One element read alone.
    MObject mesh;
    ASSERT_TRUE(MPlug(sink, ArraySink::meshes).elementByLogicalIndex(3).getValue(mesh));
    ASSERT_FALSE(mesh.isNull());
    EXPECT_EQ(MFnMesh(mesh).numVertices(), 8);

    // A whole array connected to a whole array: each element keeps its value.
    MObject list;
    ASSERT_TRUE(MPlug(sink, ArraySink::lists).elementByLogicalIndex(5).getValue(list));
    ASSERT_FALSE(list.isNull());
    const MIntArray got = MFnIntArrayData(list).array();
    ASSERT_EQ(got.length(), 2u);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[1], -2);
}

}  // namespace
