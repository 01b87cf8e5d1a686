#pragma once
// The curve attribute tool: one `ymCurveAttrManip` per selected NURBS curve, rebuilt whenever the
// selection changes while the tool is active.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxSelectionContext.h>

class CurveAttrContext : public MPxSelectionContext {
public:
    CurveAttrContext();
    ~CurveAttrContext() override;
    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;

    MCallbackId selectionCallbackId = 0;
    bool watching = false;
};

/// Deletes the context's manipulators and makes one for each selected curve; `context` is the
/// CurveAttrContext. Also the context's selection-change callback.
void UpdateManipulators(void* context);

class CurveAttrContextCommand : public MPxContextCommand {
public:
    ~CurveAttrContextCommand() override;
    MPxContext* makeObj() override;
    static void* Creator();
};
