#pragma once
// The fur node of the render path tests: the skinning scene's groom handed to a node that grows on the
// scene's growth mesh, set up to render at the groom's own density with linear curves.
#include "SkinningScene.h"
#include "StagesTestSupport.h"

#include <maya/MDagPath.h>

namespace stagestest {

class RenderPathTest : public StagesTest {
protected:
    MDagPath furPath() {
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(node, path));
        return path;
    }
    // Connects `growth` (the scene's growth mesh) to the node, hands the node the scene's groom and sets the
    // render's density to the groom's; the node's groom.
    YMavoFur& takeSceneGroom(const skintest::Scene& scene, const MObject& growth) {
        EXPECT_FALSE(growth.isNull());
        connect(plugOf(growth, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
        evaluate();
        // The skinning scene makes its strands for the controller alone; guide-curve deformers move only
        // strands that may deform, as grown strands may.
        for (std::size_t k = 0; k < scene.fur->numStrands(); ++k) scene.fur->strand(k)->canDeform(true);
        MObject target = node;
        EXPECT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *scene.fur));
        YMavoFur& nodeFur = *furNode->fur(false);
        EXPECT_TRUE(plug("masterDensity").setValue(static_cast<double>(nodeFur.density())));
        EXPECT_TRUE(plug("renderDensityScale").setValue(1.0));
        EXPECT_TRUE(plug("curveInterpolation").setValue(static_cast<short>(1)));
        return nodeFur;
    }
};

}  // namespace stagestest
