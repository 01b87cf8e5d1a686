#pragma once
// Base class of tools that select as Maya's select tool does: a click picks the nearest object under the
// pointer, a drag picks every object its marquee meets; Shift toggles, Ctrl deselects, both add.
#include <maya/MApiNamespace.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxSelectionContext : public MPxContext {
public:
    MPxSelectionContext();
    ~MPxSelectionContext() override;

    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doHold(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doHold(MEvent& event) override;
    MStatus helpStateHasChanged(MEvent& event) override;
    void abortAction() override;
    static const char* className();

protected:
    bool isSelecting();
    MPoint startPoint();
    MPoint lastDragPoint();

private:
    // The view the current event came through: its view-projection matrix and port size.
    void takeView(const MHWRender::MFrameContext& context);
    void takeActiveView();
    bool fSelecting = false;
    bool fHaveView = false;
    short fStartX = 0, fStartY = 0, fLastX = 0, fLastY = 0;
    MMatrix fViewProjection;
    int fPortWidth = 0, fPortHeight = 0;
};

OPENMAYA_NAMESPACE_CLOSE
