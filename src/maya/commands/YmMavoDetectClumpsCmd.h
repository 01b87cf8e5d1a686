#pragma once
// ymMavoDetectClumps: finds clumps of strands on the first selected fur node (seeded k-means by a
// maximum count or fraction, or the glove) and stores them as one clump region of the node; or
// clears a region.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <vector>

#include "YmMavoDetectClumpsCmd_context.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"

class YmMavoFurNode;

class YmMavoDetectClumpsCmd : public MPxCommand {
public:
    YmMavoDetectClumpsCmd();
    ~YmMavoDetectClumpsCmd() override;

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kHelp = 1, kClear = 2, kCount = 3, kFraction = 4, kGlove = 5 };
    MStatus parseArguments(const MArgList& args);
    void findFurNode();
    MStatus clumpDetection();
    MStatus clearClumps();
    MStatus detectClumps();

    MSelectionList m_selection;
    int m_operation = kHelp;
    YmMavoDetectClumps::Context m_parameters;
    MDagPath m_furShapePath;
    MObject m_furTransform;
    MObject m_furShape;
};

namespace YmMavoDetectClumps {

/// Per-strand densities from the "clumpDensityScales" values of the mesh feeding the fur node;
/// empty when the mesh has none. Failure without a mesh; kInvalidParameter, with an error naming
/// the attribute, when the values do not cover the mesh's vertices.
MStatus getConnectedSkinMeshNodeAttributes(MObject& furNode, std::vector<float>& densities);

/// Writes the valid candidates of the domains as the fur node's clump region (members, world-space
/// guide curves, point counts); with makeCurves also one degree-1 NURBS curve per clump under a new
/// group transform. names receives the clump names (the curves' actual names when made).
MStatus setFurNodeAttributes(MObject& furNode, const std::vector<YKMeanDomain>& domains, bool makeCurves,
                             const MString& regionName, float curveSegmentLen, MStringArray& names);

}  // namespace YmMavoDetectClumps
