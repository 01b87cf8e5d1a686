#pragma once
// Base class of tool contexts; this part of the host gives them their names and their tool commands.
#include <maya/MApiNamespace.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

namespace MayaInternal {
class ContextAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxToolCommand;

class MPxContext {
public:
    enum ImageIndex { kImage1, kImage2, kImage3 };

    MPxContext();
    virtual ~MPxContext();

    // The tool became current, or stopped being current.
    virtual void toolOnSetup(MEvent& event);
    virtual void toolOffCleanup();
    // Viewport 2.0 forms; by default each calls its legacy form below.
    virtual MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                            const MHWRender::MFrameContext& context);
    virtual MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                              const MHWRender::MFrameContext& context);
    virtual MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                           const MHWRender::MFrameContext& context);
    virtual MStatus doHold(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                           const MHWRender::MFrameContext& context);
    virtual MStatus drawFeedback(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
    virtual MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                               const MHWRender::MFrameContext& context);
    virtual MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                  const MHWRender::MFrameContext& context);
    virtual MStatus doPress(MEvent& event);
    virtual MStatus doRelease(MEvent& event);
    virtual MStatus doDrag(MEvent& event);
    virtual MStatus doHold(MEvent& event);
    virtual MStatus doPtrMoved(MEvent& event);
    virtual MStatus doEnterRegion(MEvent& event);
    virtual MStatus helpStateHasChanged(MEvent& event);
    virtual void deleteAction();
    virtual void completeAction();
    virtual void abortAction();
    MStatus setImage(const MString& image, ImageIndex index);
    MString image(ImageIndex index, MStatus* ReturnStatus = NULL) const;
    MStatus getImage(MString& image, ImageIndex index) const;
    virtual MString stringClassName() const;

    // Manipulators the context shows; it holds them until deleteManipulators (or its own end).
    virtual MStatus addManipulator(const MObject& manipulator);
    virtual MStatus deleteManipulators();

    // The name of the context command that made the context.
    virtual void getClassName(MString& name) const;

protected:
    MStatus setHelpString(const MString& help);
    MStatus setTitleString(const MString& title);
    // The pointer shape the views show while this tool is current.
    MStatus setCursor(const MCursor& newCursor);
    // A new command of the tool command registered with this context's command; the host owns it.
    MPxToolCommand* newToolCommand();
    // The rubber-band rectangle of a drag: it starts at the event's position, follows the pointer, and
    // the release gives its edges in port pixels (top above bottom, y upwards).
    MStatus beginMarquee(MEvent& event);
    MStatus dragMarquee(MEvent& event);
    MStatus releaseMarquee(MEvent& event, short& top, short& left, short& bottom, short& right);

private:
    friend class MayaInternal::ContextAccess;
    MString fClassName;
    MString fToolName;
    MString fTitle;
    MString fHelp;
    MString fImages[3];
    MCursor fCursor = MCursor::defaultCursor;
    std::vector<MObject> fManipulators;
    bool fMarqueeActive = false;
    short fMarqueeStart[2] = {0, 0};
    short fMarqueeEnd[2] = {0, 0};
};

OPENMAYA_NAMESPACE_CLOSE
