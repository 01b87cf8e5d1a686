#pragma once
// The MtoA translator of the braid core node: on a file export a TrelixArnoldProcedural node
// carrying the braids as curve arrays (one control-point key per motion step), otherwise the
// fibers generated here, in Maya, as plain curves.
#include <translators/shape/ShapeTranslator.h>

class MayaBraidCoreNode;

namespace orvo::trelix {
class BraidSet;
}

class Trelix2ArnoldTranslator : public CShapeTranslator {
public:
    static void* creator();

    void Init() override;
    AtNode* CreateArnoldNodes() override;
    void Export(AtNode* node) override;
    void ExportMotion(AtNode* node) override;
    void PostExport(AtNode* node) override;
    bool RequiresMotionData() override;
    void AddUpdateCallbacks() override;
    bool DependsOnOutputPlug() override;
    bool ExportDagChildren() const override;
    void GetMatrix(AtMatrix& matrix) override;
    void ExportShaders() override;

    /// True exactly when CreateArnoldNodes makes the procedural node.
    bool useProcedural() const;
    /// Writes the braid count, both curve groups and the fiber properties on the procedural node.
    void createProcedural(AtNode* node, const MayaBraidCoreNode& core);
    /// Writes `worldXforms` and the fiber property arrays.
    void createFiberProperties(AtNode* node, const orvo::trelix::BraidSet& braids) const;
    /// The fibers of the core node's braid set as it is now, one motion key.
    void createFibers(AtNode* node, const MayaBraidCoreNode& core) const;

private:
    /// The core node behind the translator's Maya object, evaluated (null for another node type).
    const MayaBraidCoreNode* coreNode() const;
    /// The motion keys the control points get: the motion steps, at most Arnold's 255.
    unsigned motionKeys() const;
};
