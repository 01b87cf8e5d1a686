#pragma once
// The skinning scene of the core tests (tests/skinning) set on a fur node: the growth mesh that
// matches its surface, its clumps as the node's clump records, and two guide curves rising from the
// clump centres for a deformer of the same scene.
#include "SkinningScene.h"
#include "YmMavoSkinningNodeRecord.h"

#include <maya/MIntArray.h>
#include <maya/MObject.h>

#include <cstdint>
#include <vector>

class YMavoGuideCurveDeformer;

namespace stagestest {

// A flat grid mesh of kGrid x kGrid unit quads at y = 0, the scene's surface; null on failure.
MObject makeSkinningSceneGrowthMesh();
// Clump records (a count, then the members) of the two clumps the ids name.
MIntArray skinningSceneClumpRecords(const std::vector<std::uint32_t>& clumpIds);
// Eight-point guide curves rising from the two clump centres, bent along x by `bend`, in world space.
void setSkinningSceneCurves(YMavoGuideCurveDeformer& deformer, float bend);

// A fur skinning node of the scene's kind, fed as a user wires one: a linear curve shape (curves) or a
// mesh shape (surfaces, cages) per control primitive of the scene's controller, at the scene's rest
// points, on `currentPoseNurbs` or `currentPoseMeshes` at the primitive's index.
MObject makeSkinningNodeForScene(const skintest::Scene& scene, const char* name = "skinShape");
// Moves the shapes feeding the node to packed points (xyz, every primitive in index order).
void moveSkinningNodeShapes(const MObject& skinningNode, const std::vector<float>& points);
// Sets the node's inputs to the settings' values (mode, degree, clump region, envelope, the radial
// compression, the re-root ratio and the profile).
void setSkinningNodeSettings(const MObject& skinningNode, const YmMavoSkinningNodeSettings& settings);

}  // namespace stagestest
