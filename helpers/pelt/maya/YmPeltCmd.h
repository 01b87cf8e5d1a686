#pragma once
// The command "ymMavoPelt": creates pelt nodes wired to their meshes, prepares a pelt's maps for
// Maya's attribute paint tool (a per-vertex attribute of the mesh connected to the map), lists a
// pelt's paintable maps and takes back the paint registrations it made. All scene edits of one
// execution go through one modifier, so one undo takes the whole command back.

#include <maya/MApiNamespace.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnData.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <set>
#include <string>

class ymPeltCmd : public MPxCommand {
public:
    ymPeltCmd() = default;
    ~ymPeltCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return undoable; }
    bool hasSyntax() const override { return true; }

    virtual MStatus parseArgs(const MArgList& args);
    virtual void GetSelectedMeshes(MSelectionList& in, MSelectionList& out);
    virtual void GetSelectedPelts(MSelectionList& in, MSelectionList& out);
    virtual MStatus CreatePeltNode();
    virtual MStatus MakePeltPaintable();
    virtual MStatus MakePeltUnpaintable();
    virtual MStatus MakePaintable(MDagPath& pelt, MObject& attr);
    virtual MStatus AddPaintableAttr(MObject& mesh, MString& name, MFnData::Type& type, MObject& attr);
    virtual MStatus ConnectPaintableAttr(MDagPath& meshpath, MObject& mesh, MPlug& meshplug, MPlug& peltplug,
                                         MFnData::Type& type);
    virtual MStatus SyncMeshAttr(MDagPath& meshpath, MObject& mesh, MPlug& meshplug, MFnData::Type& type);
    virtual MStatus MakeAttrPaintable(MString& name, MFnData::Type& type);
    virtual MStatus MakeAttrUnpaintable(MString& name);
    virtual void PrintPaintable();
    virtual void PrintHelp();

    static void* creator();
    static MSyntax newSyntax();

    /// Mesh attributes registered with the paint tool in this process, for -unmakePaintable.
    static std::set<std::string> gPaintableAttrs;

private:
    // The setAttr text that gives meshplug one value (or vector) per vertex of meshpath's mesh:
    // `values` cut to or filled up with zeros to the vertex count. Empty for other data types.
    MString setAttrText(MDagPath& meshpath, MPlug& meshplug, const MObject& values, MFnData::Type type);

    bool undoable = false;
    bool help = false;
    bool create = false;
    bool named = false;
    bool parent = false;
    bool meshoutput = false;
    bool placeselfaces = false;
    bool paint = false;
    bool listpaintable = false;
    bool unmakepaintable = false;
    MString name;
    MString paintattr;
    MSelectionList objects;
    MSelectionList targets;
    MSelectionList results;
    MDagModifier* modifier = nullptr;
};
