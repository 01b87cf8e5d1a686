#pragma once
// ymMavoPaint: builds and removes the meshes on which an artist paints per-strand values of fur
// nodes with Maya's paint tool: a mesh through a share of the strand roots, a refinement of the
// surface mesh, or paintable maps on the surface mesh itself.
#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

class YmMavoPaintCmd : public MPxCommand {
public:
    YmMavoPaintCmd();
    ~YmMavoPaintCmd() override;

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    /// Connects a new dynamic double-array attribute of `node`, holding `values`, into the
    /// destination, after taking away whatever fed the destination before.
    MStatus createDynamicArtisanConnection(MObject node, const MString& longName, const MString& shortName,
                                           const MDoubleArray& values, MObject destinationNode,
                                           MObject destinationAttribute);
    /// Whether the destination is fed; its source's node and attribute in the outputs (each may be null).
    bool findDynamicArtisanConnection(MObject destinationNode, MObject destinationAttribute, MObject* sourceNode,
                                      MObject* sourceAttribute);
    /// Disconnects the destination's source and removes the source attribute when it is dynamic.
    MStatus destroyDynamicArtisanConnection(MObject destinationNode, MObject destinationAttribute);

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();
    /// False, after an error naming it, when a named attribute is no strand attribute of a fur node
    /// (each groom brought up to date first).
    bool checkAttributeNames(const MStringArray& names);
    MStatus createRootPaintMesh();
    MStatus createSubdPaintMesh();
    MStatus deletePaintMesh();
    MStatus createSkinPaint();
    MStatus deleteSkinPaint();
    /// Hides the fur node's surface mesh (or shows it again) under the paint mesh.
    void showSkin(unsigned int i, bool show);
    /// Names, shades and connects a new paint mesh of fur node i.
    void finishPaintMesh(unsigned int i, MObject transform, MObject mesh, MStringArray& result);
    /// In interactive sessions: selects the first target and puts the paint tool on the attribute.
    void startPainting(const MStringArray& result, const MString& attribute);

    MDagModifier m_modifier;
    MSelectionList m_objects;
    int m_operation = 1;
    MStringArray m_paintNames;
    MStringArray m_skinNames;
    bool m_skinClumpDensityScales = false;
    double m_fraction = 0.1;
    int m_level = 0;
    MDagPathArray m_furPaths;
    MObjectArray m_furTransforms;
    MObjectArray m_furShapes;
};
