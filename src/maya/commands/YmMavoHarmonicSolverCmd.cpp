#include "YmMavoHarmonicSolverCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>

#include "YmMavoCommandFrame.h"
#include "YmMavoFieldNode.h"

namespace {

const MString kHelp(
    "ymMavoHarmonicSolver\n\n    Handle harmonic solving.\n    Use with selected Fur node(s).\n\nFlags -\n\n"
    "    -help/-h\n    Prints this help.\n\n    -harmonicFieldSolver/-hfs\n    Solve harmonic field\n\n"
    "    -harmonicFieldClear/-hfc\n    Clear harmonic field\n");

}  // namespace

const MString YmMavoHarmonicSolverCmd::cmdString("ymMavoHarmonicSolver");

void* YmMavoHarmonicSolverCmd::creator() {
    return new YmMavoHarmonicSolverCmd;
}

MSyntax YmMavoHarmonicSolverCmd::syntaxCreator() {
    MSyntax syntax = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(syntax, "-hfs", "-harmonicFieldSolver", __LINE__);
    yMavoAddCommandFlag(syntax, "-hfc", "-harmonicFieldClear", __LINE__);
    yMavoFinishCommandSyntax(syntax);
    return syntax;
}

void YmMavoHarmonicSolverCmd::printHelp() const {
    yMavoShowCommandHelp(kHelp);
}

MStatus YmMavoHarmonicSolverCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = 1;
    if (db.isFlagSet("-h")) return MStatus::kSuccess;
    if (db.isFlagSet("-hfs")) m_operation = 2;
    if (db.isFlagSet("-hfc")) m_operation = 3;
    YMAVO_REPORT_STATUS(db.getObjects(m_objects));
    return MStatus::kSuccess;
}

void YmMavoHarmonicSolverCmd::findFieldNodes() {
    m_fieldNodes.clear();
    for (unsigned int i = 0; i < m_objects.length(); ++i) {
        MDagPath path;
        MStatus status = m_objects.getDagPath(i, path);
        if (!status) continue;
        if (!path.extendToShape()) continue;
        const MFnDagNode fn(path, &status);
        YMAVO_REPORT_STATUS(status);
        if (status && fn.typeName() == YmMavoFieldNode::typeName) m_fieldNodes.append(path.node());
    }
}

bool YmMavoHarmonicSolverCmd::fieldSolver() {
    bool solved = true;
    for (unsigned int i = 0; i < m_fieldNodes.length(); ++i) {
        MStatus status;
        MFnDependencyNode fn(m_fieldNodes[i], &status);
        auto* node = dynamic_cast<YmMavoFieldNode*>(fn.userNode());
        if (!node) continue;
        status = node->solveTangentVectorFields();
        YMAVO_REPORT_STATUS(status);
        if (!status) solved = false;
        MPlug justSolved(m_fieldNodes[i], YmMavoFieldNode::ia_justSolved);
        const bool value = justSolved.asBool(&status);
        YMAVO_REPORT_STATUS(status);
        if (status) YMAVO_REPORT_STATUS(justSolved.setValue(!value));
    }
    return solved;
}

MStatus YmMavoHarmonicSolverCmd::fieldCleaner() {
    for (unsigned int i = 0; i < m_fieldNodes.length(); ++i) {
        auto* node = dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(m_fieldNodes[i]).userNode());
        if (node) YMAVO_REPORT_STATUS(node->clearFields());
    }
    return MStatus::kSuccess;
}

MStatus YmMavoHarmonicSolverCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MStatus::kFailure;
    }
    switch (m_operation) {
    case 3:
        findFieldNodes();
        return fieldCleaner();
    case 2:
        findFieldNodes();
        // A solve that failed was reported; the command says so too.
        if (!fieldSolver()) {
            yMavoCommandError(cmdString, "the field could not be solved");
            return MStatus::kFailure;
        }
        return MStatus::kSuccess;
    default:
        printHelp();
        return MStatus::kSuccess;
    }
}
