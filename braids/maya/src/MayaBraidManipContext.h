#pragma once
// The braid manipulator tool: one `ymBraidCurveManip` per selected NURBS curve, rebuilt whenever the
// selection or one of the tool's options (mode, widget scale) changes; and its context command
// `ymBraidManipContext`, which makes contexts and edits or queries the options of the last one made.
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxSelectionContext.h>

class MayaBraidManipContext : public MPxSelectionContext {
public:
    MayaBraidManipContext();
    ~MayaBraidManipContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    void getClassName(MString& name) const override;

    int getMode() const { return mode; }
    float getWidgetScale() const { return widgetScale; }
    void setMode(int value);
    void setWidgetScale(float value);

    /// Deletes the context's manipulators and makes one for each selected NURBS curve; `context` is
    /// the MayaBraidManipContext. Also the context's selection-change callback.
    static void UpdateManipulators(void* context);
    /// The manipulators the last update made.
    const std::vector<MObject>& manipulatorObjects() const { return manipulators; }

    /// The context the context command made last; null once that context is deleted.
    static MayaBraidManipContext* sActiveContext;

private:
    int mode = 1;
    float widgetScale = 1.0f;
    MCallbackId selectionCallbackId = 0;
    bool watching = false;
    std::vector<MObject> manipulators;
};

class MayaBraidManipContextCommand : public MPxContextCommand {
public:
    ~MayaBraidManipContextCommand() override;
    MStatus doEditFlags() override;
    MStatus doQueryFlags() override;
    MPxContext* makeObj() override;
    MStatus appendSyntax() override;
    static void* Creator();
};
