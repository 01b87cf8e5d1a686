#pragma once
// A session with the fur node, the GC deformer node, the older guide-curve deformer node, the fur skinning
// node, the debris node, a node publishing any record address a test gives it, and the stand-in strand
// select node of tests/standinnodes.
#include "YmMavoFurNode.h"

#include <orvo/Yvec3.h>

#include <mavotest/ErrorWatch.h>
#include <mavotest/FurNodeErrors.h>
#include <mavotest/TempDir.h>
#include <mayasim/Session.h>

#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class YMavoGuideCurveDeformer;

namespace stagestest {

MIntArray ints(std::initializer_list<int> values);

// Quads of a closed box [-h, h]^3, outward facing.
struct Box {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 4>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    explicit Box(double h) {
        for (int i = 0; i < 8; ++i)
            points.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    }
};
// A mesh shape (under a transform of its own) of quads.
MObject makeMesh(const std::vector<std::array<double, 3>>& points, const std::vector<std::array<int, 4>>& faces);
std::vector<int> values(const MIntArray& array);
// A grid of quads over x and z in [0, size] at height y, `cells` to a side, made `offset` away along x
// from where it appears: its transform moves it back, so only world positions put it in place.
MObject makeGridMesh(unsigned cells, double size, double y, double offset);
// The world positions of a mesh shape's vertices.
std::vector<Yvec3<double>> worldPointsOf(const MObject& shape);
// Registers the wire-pin tool's wire deformer and full-control pin node types with the session; false
// when either cannot be registered.
bool registerWireNodes();

using mavotest::kNoGroomFileToLoad;
using mavotest::kNoSurfaceToGrowOn;
using mavotest::kNoUpdateFileToRead;
using mavotest::kNoUpdateFileToRecord;

class StagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MPlug plug(const char* name) const;
    MPlug plugOf(const MObject& node, const char* name) const;
    void setIntArray(const MPlug& plug, const MIntArray& values);
    // Sets node n's float-array attribute `name` to `values`.
    void setFloats(const MObject& n, const char* name, const std::vector<float>& values);
    std::vector<int> intArray(const MPlug& plug);
    // Hands the node a groom of n strands of the given vertex count, all enabled and deformable.
    void giveGroom(std::size_t n, std::size_t vertices = 12);
    // Saves the scene in the groom phase, as a user does before playing: the groom goes into its file
    // beside the scene, which groomFilePath then names, and play-phase updates load it from there.
    void saveGroomWithScene();
    // Records the update file the play phase reads when strands are not transformed, at the current frame.
    void recordUpdateFile();
    // The groom the node's groom file holds, read by the core library as the node's groom load reads it.
    std::unique_ptr<YMavoFur> groomFromFile();
    // The strands the play phase hands the later stages, made by the core libraries from the node's
    // files: the groom file re-rooted as playback does (scale 1, no snapshot), then the recorded update
    // file when strands are not transformed.
    std::unique_ptr<YMavoFur> playedGroom(bool transformStrands, bool forDeformers);
    // Marks the node's update dirty and runs it.
    void evaluate();
    void connect(const MPlug& source, const MPlug& destination);

    MObject createSelectNode(bool apply, const MIntArray& strands);
    // A GC deformer node fed as a user wires one: a linear curve shape per guide curve of `inputs` (its
    // current pose, by curve index) on `currentPoseNurbs`, and the description's settings and bind file
    // name on the node's inputs. The node is named after the description and keeps its own deformer
    // (gcDeformerOf); the description only says what the node is given.
    MObject createGCDeformerNode(const YMavoGuideCurveDeformer& inputs, bool isBound, bool mayaLive,
                                 const MString& regionName = MString());
    // Sets a GC deformer node's inputs from a description as above (the render switch the opposite of
    // mayaLive); curve shapes already connected are moved, missing ones made, extra ones disconnected.
    void setGCInputs(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs, bool isBound, bool mayaLive,
                     const MString& regionName = MString());
    // As above with the render's switch given apart.
    void setGCInputs(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs, bool isBound, bool mayaLive,
                     bool prmanLive, const MString& regionName);
    // Moves the node's curve shapes to the current poses of the description's curves.
    void setGCCurves(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs);
    // The deformer a GC deformer node publishes, brought up to date.
    YMavoGuideCurveDeformer& gcDeformerOf(const MObject& gcNode);
    // An older guide-curve deformer node; it also serves as a node that counts how often its `update`
    // output is pulled, and touching it (or a debris node) makes that output dirty again.
    MObject createLegacyDeformerNode();
    int pullsOf(const MObject& countingNode);
    void touchCountingNode(const MObject& countingNode);
    // A node whose `skinningNode` address output holds the given address, for the fur node's
    // `skinningNodes`: a record of the test's own, or anything else.
    MObject createRecordSource(const void* recordAddress);
    // A debris node; it also counts how often its `toFurNode` output is pulled, as the older deformer does.
    MObject createDebrisNode();
    // A folder holding one debris prototype (a unit cube standing on the origin), as a user points a debris
    // node's `objDirectoryPath` at; made on first use inside the test's scene folder.
    std::string debrisPrototypeFolder();

    // Errors that reach the message stream while no capture of the test is listening fail the test when it
    // ends, unless the test declared them here: each declared text must then be part of at least one error,
    // and every error must contain one of the declared texts.
    void expectError(const std::string& text) { m_errors->expect(text); }

    std::unique_ptr<mayasim::Session> m_session;
    std::unique_ptr<mavotest::ErrorWatch> m_errors;
    mavotest::TempDir m_sceneDir;
    MObject node;
    YmMavoFurNode* furNode = nullptr;
};

}  // namespace stagestest
