#pragma once
// ymMavoCreate: a fur node on each selected mesh, connected to grow its strands there, its density
// corrected so that it states the strands it grew, and the new fur nodes selected; or fur nodes on the
// selected meshes holding copies of the selected fur nodes' strands (a proxy), or two such copies
// splitting the selected fur nodes by their strand masks.
#include <maya/MApiNamespace.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include "YmMavoCommandFrame.h"

class YmMavoCreateCmd : public MPxCommand {
public:
    YmMavoCreateCmd();
    ~YmMavoCreateCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    /// A call that created nothing (help, no mode) leaves no undo step behind.
    bool isUndoable() const override { return m_operation >= kCreateOnMesh; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation {
        kNoMode = 0,
        kHelp = 1,
        kCreateOnMesh = 2,
        kFromCurves = 3,
        kFromAbc = 4,
        kFromUsd = 5,
        kProxy = 6,
        kSplitPerMask = 7
    };
    MStatus parseArguments(const MArgList& args);
    void findMeshNodes();
    MStatus createFurNodesOnMesh();
    MStatus createFurNodesOnMeshPost();
    MStatus findMeshCreateFurOnMesh();
    MStatus addStrandsFromSelectedCurves();
    MStatus addStrandsFromAbcFile();
    MStatus addStrandsFromUsdFile();
    bool singleCreatedFurNode() const;
    void findInputFurNodes();
    MStatus addStrandsFromFurNodes();
    MStatus splitPerMask();

    MSelectionList m_objects;
    int m_operation = kHelp;
    double m_density = 10.0;
    int m_cvsPerStrand = -1;
    MString m_name;
    MString m_abcFilePath;
    MString m_usdFilePath;
    double m_proxyRatio = 1.0;
    double m_maxRerootDistance = 0.01;
    bool m_shuffleSourceStrands = false;
    YmMavoFoundFurNodes m_sources;
    MDagPathArray m_meshPaths;
    MObjectArray m_meshTransforms, m_meshShapes;
    MDagPathArray m_furPaths;
    MObjectArray m_furTransforms, m_furShapes;
    MDagModifier m_creation;
    MDGModifier m_connection;
    MDagModifier m_finishing;
};
