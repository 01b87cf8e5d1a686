#pragma once
// The coil manipulator tool: a coil manipulator on every selected NURBS curve, rebuilt whenever the
// selection or one of its options changes; and its context command "ymMavoCoilManipContext", which makes
// contexts and edits and queries the widget scale and whether radius and pitch widgets are shown.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxSelectionContext.h>

#include <vector>

class YmMavoCoilManipContext : public MPxSelectionContext {
public:
    YmMavoCoilManipContext();
    ~YmMavoCoilManipContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    void getClassName(MString& name) const override;

    void setWidgetScale(float scale);
    void setEditRadiusScale(bool on);
    void setEditPitchScale(bool on);
    float getWidgetScale() const { return m_widgetScale; }
    bool getEditRadiusScale() const { return m_editRadius; }
    bool getEditPitchScale() const { return m_editPitch; }

    /// Deletes the context's manipulators and makes one for every selected NURBS curve.
    static void UpdateManipulators(void* context);
    /// The manipulators the last update made.
    const std::vector<MObject>& manipulatorObjects() const { return m_manipulators; }

private:
    std::vector<MObject> m_manipulators;
    float m_widgetScale = 1.0f;
    bool m_editRadius = true;
    bool m_editPitch = true;
    MCallbackId m_callback = 0;
    bool m_hasCallback = false;
};

class YmMavoCoilManipContextCmd : public MPxContextCommand {
public:
    static void* Creator();
    MPxContext* makeObj() override;
    MStatus appendSyntax() override;
    MStatus doEditFlags() override;
    MStatus doQueryFlags() override;
};
