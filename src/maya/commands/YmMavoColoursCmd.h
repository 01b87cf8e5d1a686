#pragma once
// ymMavoColours: colours the strands of the selected fur nodes from OpenEXR texture tiles, each strand
// from the texel under its root's texture coordinate, in a ramp from the groom's display root colour,
// and marks the nodes as coloured so that their own colouring keeps the result. It changes groom data
// outside Maya's undo, so it is no undo step.
#include <maya/MApiNamespace.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <vector>

#include "YmMavoColoursCmd_core.h"

class YmMavoFurNode;

class YmMavoColoursCmd : public MPxCommand {
public:
    YmMavoColoursCmd();
    ~YmMavoColoursCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    enum Operation { kHelp = 1, kColourFromTexture = 2, kColourFromTextureSet = 3 };
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    MStatus colourFurByTexture(const MString& path);
    MStatus colourFurByTextureSet(const MString& folder);

    MSelectionList m_selection;
    int m_operation = kHelp;
    double m_startFromTipDistance = 0.0;
    YmMavoColoursCore::DistanceMode m_distanceMode = YmMavoColoursCore::DistanceMode::kFraction;
    MString m_texturePath;
    MString m_textureFolder;
    std::vector<YmMavoFurNode*> m_furNodes;
};
