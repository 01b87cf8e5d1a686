#pragma once
// ymMavoSelect: the strands of a fur node that lie inside, or outside, the volume of a closed mesh,
// returned as their indices. It changes nothing in the scene.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

class YmMavoFurNode;

class YmMavoSelectCmd : public MPxCommand {
public:
    YmMavoSelectCmd();
    ~YmMavoSelectCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus redoIt() override;
    MStatus undoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    MStatus finalize() { return MS::kSuccess; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    /// Hits of one ray with repeats of the same point (a ray through a shared edge) counted once;
    /// an odd count means the ray started inside a closed surface.
    static std::size_t distinctHits(const std::vector<float>& hits);

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNode();
    void findMeshNode();

    MSelectionList m_objects;
    MDagPath m_meshPath;
    MString m_meshName;
    MObject m_meshNode;
    MDagPath m_furPath;
    MObject m_furTransform;
    MObject m_furShape;
    YmMavoFurNode* m_furNode = nullptr;
    int m_operation = 1;
    bool m_volumeGiven = false;
    bool m_inside = true;
};
