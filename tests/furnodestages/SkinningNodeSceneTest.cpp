// A fur skinning node bound by its fur node and saved with the scene: opened again, the node gives its
// stored bindings back to a new controller at its first evaluation and the strands skin as before.
#include "StagesTestSupport.h"

#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoSkinning.h"
#include "YmMavoFurSkinningNode.h"

#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>

#include <string>

namespace stagestest {
namespace {

// Carries a skinned groom through saving and reopening a scene, once with curves and once with a
// cage. The test binds the skinning node, bends its shapes, and notes the strand positions and
// stored bindings. It then saves, empties the session and opens the file, finding both nodes again
// by name, where a null object means there is no such node. The stored words are compared before
// the first evaluation, and the controller and strand positions after it.
MObject nodeNamed(const char* name) {
    MSelectionList list;
    MObject object;
    if (list.add(name) && list.getDependNode(0, object)) return object;
    return MObject::kNullObj;
}

class SkinningNodeSceneTest : public StagesTest {};

TEST_F(SkinningNodeSceneTest, BindingsTravelWithTheSceneAndSkinAsBeforeSaving) {
    for (skintest::Kind kind : {skintest::Kind::Curves, skintest::Kind::Cage}) {
        SCOPED_TRACE(skintest::kindName(kind));
        // The framework sets the fixture up once per test, so each kind after the first needs its
        // own fresh session.
        TearDown();
        SetUp();
        skintest::Scene scene(kind);
        MObject target = node;
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *scene.fur));
        setIntArray(plug("clumpIndex"), skinningSceneClumpRecords(scene.clumpIds));
        saveGroomWithScene();

        YmMavoSkinningNodeSettings settings;
        settings.skinningMode = kind == skintest::Kind::Curves ? 0 : 2;
        settings.degree = 3;
        settings.envelope = 0.7f;
        settings.clingPower = 0.4f;
        settings.guidesRerootRatio = 0.25f;
        settings.deformationProfile = {{0.1f, 0.0f, 1}, {1.0f, 0.8f, 1}};
        MObject skin = makeSkinningNodeForScene(scene);
        setSkinningNodeSettings(skin, settings);
        connect(plugOf(skin, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
        ASSERT_TRUE(plug("deformerIndex").setValue(0));
        // This read makes the node bind, so it follows the connection and the deformer index; the
        // controlled strands are asked for only afterwards.
        ASSERT_EQ(plug("bindSkinCtrl").asInt(), 1);
        const std::vector<std::uint32_t> controlled =
            YmMavoFurSkinningNode::furSkinningNode(skin)->controller()->getControlledStrands();
        ASSERT_FALSE(controlled.empty());

        ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
        // Bent after binding, so that the compared positions come from the skinning and not just
        // from the rest pose.
        moveSkinningNodeShapes(skin, scene.bentPoints(0.5f));
        evaluate();
        const auto before = skintest::positions(*furNode->fur(false));
        const std::vector<int> stored = intArray(plugOf(skin, "serializedBindings"));
        ASSERT_FALSE(stored.empty());

        const MString path(m_sceneDir.file("skinned.ma").c_str());
        ASSERT_TRUE(MFileIO::saveAs(path));
        ASSERT_TRUE(MFileIO::newFile(true));
        // Shows that the old node is gone, so the one found later can only come from the file.
        ASSERT_TRUE(nodeNamed("skinShape").isNull());
        ASSERT_TRUE(MFileIO::open(path, nullptr, true));

        // The new scene deleted the nodes that these members referred to, so both must be looked
        // up again before use.
        node = nodeNamed("furShape");
        furNode = YmMavoFurNode::furNode(node);
        ASSERT_NE(furNode, nullptr);
        skin = nodeNamed("skinShape");
        YmMavoFurSkinningNode* reopened = YmMavoFurSkinningNode::furSkinningNode(skin);
        ASSERT_NE(reopened, nullptr);
        // Until its first evaluation the node holds the scene's words as they came.
        EXPECT_EQ(intArray(plugOf(skin, "serializedBindings")), stored);
        evaluate();
        ASSERT_NE(reopened->controller(), nullptr);
        EXPECT_TRUE(reopened->controller()->isBound()) << "restored at its first evaluation";
        EXPECT_EQ(reopened->controller()->getControlledStrands(), controlled);
        EXPECT_EQ(reopened->params().envelope, settings.envelope);
        EXPECT_EQ(reopened->params().deformationProfile.size(), 2u);

        const auto after = skintest::positions(*furNode->fur(false));
        // Stops here on a different count, since the loop below indexes both arrays together.
        ASSERT_EQ(after.size(), before.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < after.size(); ++i) worst = std::max(worst, (after[i] - before[i]).length());
        // The bind pose travels quantised in the bindings.
        EXPECT_LT(worst, 1e-3f);
    }
}

}  // namespace
}  // namespace stagestest
