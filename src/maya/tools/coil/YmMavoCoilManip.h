#pragma once
// The coil manipulator: edits on screen the coil scale samples one NURBS curve keeps. Every sample on the
// curve shows a drag widget (slides it along the curve), a pitch and a radius widget (each shown when the
// context asks) and a close widget (deletes it); every gap between the curve's ends and the samples shows
// a creator widget (inserts one there). Drags write the curve's samples live; each gesture is committed as
// one undoable command that restores the samples of the press.
#include <maya/MApiNamespace.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

class YmMavoCoilManip : public MPxManipulatorNode {
public:
    static const MString typeName;  ///< "ymMavoCoilManip"

    YmMavoCoilManip();
    ~YmMavoCoilManip() override;

    static void* Creator();
    static MStatus Initialize();
    static MTypeId GetTypeId();

    void postConstructor() override;
    MStatus connectToDependNode(const MObject& node) override;
    void preDrawUI(const M3dView& view) override;
    void drawUI(MHWRender::MUIDrawManager& drawManager,
                const MHWRender::MFrameContext& frameContext) const override;
    /// The legacy viewport's drawing, also its selection pass.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    MStatus doPress(M3dView& view) override;
    MStatus doDrag(M3dView& view) override;
    MStatus doRelease(M3dView& view) override;
    MStatus doMove(M3dView& view, bool& refresh) override;

    void setWidgetScale(float scale);
    void setEditables(bool editRadius, bool editPitch);

    /// Handle names [first, end) of each widget kind at the last draw.
    enum Kind { CreatorWidget, CloseWidget, DragWidget, PitchWidget, RadiusWidget };
    void handleRange(Kind kind, unsigned& first, unsigned& end) const;
    /// Sample widget groups and creators of the last layout.
    unsigned sampleWidgets() const;
    unsigned creatorWidgets() const;

    struct Internals;

private:
    std::unique_ptr<Internals> m;
};
