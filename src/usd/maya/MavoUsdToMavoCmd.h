#pragma once
// The command "MavoUsdToMavo": adds every curve of the curves prims of a USD file to a fur node's
// groom as one strand, or in query mode answers "<vertices of the first curve>, <count>". The
// caller (the fur-creation command of the main plug-in) holds the groom's update batch open around
// it; this command only adds strands.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/usdGeom/curves.h>

class YMavoFur;

class MavoUsdToMavoCmd : public MPxCommand {
public:
    static const MString cmdString;

    MavoUsdToMavoCmd();
    ~MavoUsdToMavoCmd() override;

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& arguments) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    bool hasSyntax() const override;

private:
    MStatus parseArguments(const MArgList& arguments);
    void findInputFurNode();

    MObject furNode;
    YMavoFur* fur = nullptr;
    MSelectionList objects;
    MString usdFilePath;
    bool isQuery = false;
};

// Adds the curves of one prim to the groom, their points carried by the row-vector matrix M. Reads
// no point past the prim's points and builds no strand from a negative count; false when the points
// cannot be read.
bool AddCurvesFromNurbsCurveList(PXR_NS::UsdGeomCurves& curves, PXR_NS::GfMatrix4d M,
                                 PXR_NS::VtArray<int>& vertexCounts, YMavoFur& fur);

// The query answer for the collected curves prims' first vertex counts: "<first count>, <curves of
// the only prim | number of prims>"; empty when the first prim has no count to read.
std::string MavoUsdToMavoQueryText(const PXR_NS::VtArray<int>& firstCounts, size_t curvesPrims);

// Why the first curves prim's counts cannot size a groom, given the points the prim holds: a first
// curve of fewer than 1 vertex or of more vertices than there are points, or (the only prim) more
// curves than points; empty when they can.
std::string MavoUsdToMavoQueryRefusal(const PXR_NS::VtArray<int>& firstCounts, size_t points, size_t curvesPrims);
