#pragma once
// The legacy hardware renderer: here only the way to the GL function table.
#include <maya/MApiNamespace.h>
#include <maya/MGLFunctionTable.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MHardwareRenderer {
public:
    static MHardwareRenderer* theRenderer();
    MGLFunctionTable* glFunctionTable() const;

protected:
    MHardwareRenderer();
    ~MHardwareRenderer();
    MHardwareRenderer(const MHardwareRenderer&) = delete;
    MHardwareRenderer& operator=(const MHardwareRenderer&) = delete;
};

OPENMAYA_NAMESPACE_CLOSE
