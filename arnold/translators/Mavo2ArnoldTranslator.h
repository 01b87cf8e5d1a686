#pragma once
// The MtoA translator of the fur node: a MavoArnoldProcedural node carrying the render archive on
// a file export of a fur node with a groom file, otherwise the enabled strands as plain curves.
#include <orvo/Yvec3.h>

#include <translators/shape/ShapeTranslator.h>

#include <vector>

class YMavoFur;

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
    /// Fills a curves node from the fur's enabled strands.
    void curvesFromStrands(AtNode* node, YMavoFur& fur);
    /// Fills the render archive over the motion samples and sets `args` on the procedural node.
    void createProcedural(AtNode* node, YMavoFur& fur);
};

/// Appends p, or the origin when p has a component that is not a finite number.
void append_vertex(std::vector<Yvec3<float>>& points, const Yvec3<float>& p);

namespace mavo2arnold {
/// The radius of every vertex of the enabled strands, strand by strand: the fur's width times the
/// strand's width scale times the tip taper of the vertex index (t = i / N).
std::vector<float> strandRadii(YMavoFur& fur);
/// Writes the enabled strands into a curves node (nothing for a fur without enabled strands);
/// `ribbons` picks the curve mode.
void writeCurves(AtNode* node, YMavoFur& fur, bool ribbons);
}  // namespace mavo2arnold
