#pragma once
// `ymMavoBraidFibersExport`: writes the fibers of one braid core node to a file whose type the
// extension selects. Alembic is the one type written; bake and ycf files are recognised and refused.
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class BraidFibersExportCmd : public MPxCommand {
public:
    /// The file types the extension selects.
    enum FileType { kUnknown, kAlembic, kBake, kYcf };

    ~BraidFibersExportCmd() override;
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }
    static void* Creator();
    static MSyntax GetSyntax();
    static void showHelp();
    /// The type of `path` from the text after its last "."; the case forms are exact.
    static FileType fileType(const char* path);
};
