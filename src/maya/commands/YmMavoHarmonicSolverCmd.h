#pragma once
// ymMavoHarmonicSolver: solves or clears the tangent vector field of the selected field nodes.
// Solving flips each node's justSolved so that its dependents, the groomed fur among them, evaluate
// again. Not undoable.
#include <maya/MApiNamespace.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <cstdint>

class YmMavoHarmonicSolverCmd : public MPxCommand {
public:
    YmMavoHarmonicSolverCmd() = default;
    ~YmMavoHarmonicSolverCmd() override = default;

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFieldNodes();
    // False when a node's solve failed (reported, the others still solved).
    bool fieldSolver();
    MStatus fieldCleaner();

    MSelectionList m_objects;
    std::int32_t m_operation = 1;
    MObjectArray m_fieldNodes;
};
