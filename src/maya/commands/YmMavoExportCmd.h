#pragma once
// ymMavoExport: the strands of fur nodes, and optionally NURBS curves as extra guides, written to one
// Alembic file by the groom Alembic writer.
#include <maya/MApiNamespace.h>
#include <maya/MDagPathArray.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <memory>

class YmMavoExportCmd : public MPxCommand {
public:
    YmMavoExportCmd();
    ~YmMavoExportCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* Creator();
    static MSyntax GetSyntax();

    /// The paths of the nodes of one type at or below the selected items (the whole scene when none
    /// is selected), intermediate objects left out.
    static void FetchNodesFromSelection(MDagPathArray& paths, const MSelectionList& selection, MFn::Type type,
                                        const MTypeId& id);

    struct Internals {
        MDagPathArray furNodes;
        MDagPathArray externalGuides;
        MString fileName;
        MString clumpAttribute;
        std::uint32_t options = 0;
        std::uint32_t groupId = 0;
        double exportRatio = 1.0;
        double guideRatio = 1.0;

        MStatus initialize(const MArgList& args, const MSyntax& syntax);
    };

private:
    std::unique_ptr<Internals> m_internals;
};
