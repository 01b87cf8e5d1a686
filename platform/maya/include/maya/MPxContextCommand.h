#pragma once
// Base class of the commands that create tool contexts and edit or query them.
#include <maya/MApiNamespace.h>
#include <maya/MArgParser.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxContext;

OPENMAYA_NAMESPACE_CLOSE

namespace MayaInternal {
class ContextAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxContextCommand {
public:
    MPxContextCommand();
    virtual ~MPxContextCommand();

    // Called for "-edit" and for the flags given when the context is created.
    virtual MStatus doEditFlags();
    // Called for "-query"; answers through setResult.
    virtual MStatus doQueryFlags();
    // Makes the context; the host owns it.
    virtual MPxContext* makeObj();
    // Adds the command's flags to syntax(); the host has enabled query and edit.
    virtual MStatus appendSyntax();

    MStatus setResult(bool result);
    MStatus setResult(int result);
    MStatus setResult(double result);
    MStatus setResult(const MString& result);
    static const char* className();

protected:
    MSyntax syntax(MStatus* status = nullptr) const;
    MArgParser parser(MStatus* status = nullptr) const;

private:
    friend class MayaInternal::ContextAccess;
    MSyntax fSyntax;
    MArgParser fParser;
};

OPENMAYA_NAMESPACE_CLOSE
