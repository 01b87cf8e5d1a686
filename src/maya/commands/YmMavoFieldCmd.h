#pragma once
// ymMavoField: sets up vector-field grooming. Creates a field solver node for a fur node (on a
// triangulated proxy of its mesh) or for a mesh alone, binds guide curves to a solver through field
// curve nodes, adds paintable per-vertex maps to the solver's proxy mesh and subdivides its large
// faces. Not undoable.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <memory>

class YmMavoFieldCmd : public MPxCommand {
public:
    YmMavoFieldCmd();
    ~YmMavoFieldCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;

    static void* creator();
    static MSyntax syntaxCreator();

    static const MString cmdString;

    // Divides the faces larger than areaLimit (count: the largest face's area over 4 x areaLimit),
    // triangulates the result and drops its history; polygonCount gets the new count.
    static MStatus adaptiveSubdivide(MDagPath& path, double areaLimit, int& polygonCount);

private:
    MStatus createFieldSolveNode();
    MStatus createFieldCurveNode();
    MStatus subdivideProxyMesh();
    MStatus createPaintableMesh(const MString& mapName);
    MStatus duplicateInputMesh(const MDagPath& source, MDagPath& result);
    MSelectionList objects() const;

    std::unique_ptr<MArgDatabase> m_args;
    bool m_pending = false;
    bool m_parsed = false;  // whether the host parsed the flags of the pending line
};
