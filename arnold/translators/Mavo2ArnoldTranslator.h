#pragma once
// The MtoA translator of the fur node: a MavoArnoldProcedural node carrying the render archive on
// a file export of a fur node with a groom file, otherwise the enabled strands as plain curves; a
// file export of a node that renders nothing leaves its curves node empty.
#include "Mavo2ArnoldCurves.h"

#include <translators/shape/ShapeTranslator.h>

class YMavoFur;
class YmMavoArchive;

class Mavo2ArnoldTranslator : public CShapeTranslator {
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
    /// True when the fur node is templated, has rendering off, or shows neither strands nor debris
    /// in renders.
    bool rendersNothing() const;
    /// Fills a curves node from the fur's enabled strands.
    void curvesFromStrands(AtNode* node, YMavoFur& fur);
    /// Fills the render archive over the motion samples and sets `args` on the procedural node.
    void createProcedural(AtNode* node, YMavoFur& fur);
    // The archive's gathering, samples and args, once it is known to fit.
    void gatherProcedural(AtNode* node, YmMavoArchive& archive);
};
