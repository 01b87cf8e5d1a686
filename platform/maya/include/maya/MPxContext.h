#pragma once
// Base class of tool contexts; this part of the host gives them their names and their tool commands.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MayaInternal {
class ContextAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxToolCommand;

class MPxContext {
public:
    MPxContext();
    virtual ~MPxContext();

    // The name of the context command that made the context.
    virtual void getClassName(MString& name) const;
    MStatus setTitleString(const MString& title);
    MString titleString() const { return fTitle; }
    MStatus setHelpString(const MString& help);
    MString helpString() const { return fHelp; }

protected:
    // A new command of the tool command registered with this context's command; the host owns it.
    MPxToolCommand* newToolCommand();

private:
    friend class MayaInternal::ContextAccess;
    MString fClassName;
    MString fToolName;
    MString fTitle;
    MString fHelp;
};

OPENMAYA_NAMESPACE_CLOSE
