#pragma once
// The import chaser "Mavo": gives imported meshes their "primvars:mavo:" primvars back as per-vertex
// attributes and makes them the paintable inputs of the fur nodes they belong to (as growth mesh or
// paint mesh), then grows fur nodes from the curves and meshes that its argument "curves2MavoInput"
// pairs ("curves=mesh,curves=mesh"), deleting the curves converted.
#include <maya/MApiNamespace.h>

#include <mayaUsd/fileio/chaser/importChaser.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>

#include <pxr/pxr.h>

#include <map>
#include <string>
#include <vector>

namespace MavoUsd {

// Whether a text is a Maya node name or DAG path: name elements of letters, digits and "_" (not
// starting with a digit), optionally in namespaces (":"), joined by "|". Only such names reach
// the MEL that the chaser runs.
bool IsMayaNodeName(const std::string& text);

// The pairs of "curves2MavoInput": pieces split at ",", trimmed, each with exactly one "=".
std::map<std::string, std::string> ParseCurves2MavoInput(const std::string& text);

class MavoImportChaser : public PXR_NS::UsdMayaImportChaser {
public:
    explicit MavoImportChaser(std::map<std::string, std::string> curvesToMesh);
    ~MavoImportChaser() override;

    bool PostImport(PXR_NS::Usd_PrimFlagsPredicate& returnPredicate, const PXR_NS::UsdStagePtr& stage,
                    const MDagPathArray& dagPaths, const PXR_NS::SdfPathVector& sdfPaths,
                    const PXR_NS::UsdMayaJobImportArgs& jobArgs) override;

    bool ProcessCurves2Mavo();

private:
    std::map<std::string, std::string> curvesToMesh;
    std::vector<std::string> convertedCurves;
};

PXR_NS::UsdMayaImportChaser* _ImportChaserFactory_Mavo(const PXR_NS::UsdMayaImportChaserRegistry::FactoryContext& context);

}  // namespace MavoUsd
