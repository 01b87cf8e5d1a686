#include <maya/MPxContext.h>

#include "ContextRegistry.h"

#include <algorithm>

MPxContext::MPxContext() = default;

// A context takes its manipulators with it.
MPxContext::~MPxContext() {
    MPxContext::deleteManipulators();
}

void MPxContext::getClassName(MString& name) const {
    name = fClassName;
}

MStatus MPxContext::setTitleString(const MString& title) {
    fTitle = title;
    return MStatus::kSuccess;
}

MStatus MPxContext::setHelpString(const MString& help) {
    fHelp = help;
    return MStatus::kSuccess;
}

MPxToolCommand* MPxContext::newToolCommand() {
    return MayaInternal::ContextRegistry::instance().newToolCommand(*this);
}

void MPxContext::toolOnSetup(MEvent&) {}

void MPxContext::toolOffCleanup() {}

MStatus MPxContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doPress(event);
}

MStatus MPxContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doRelease(event);
}

MStatus MPxContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doDrag(event);
}

MStatus MPxContext::doHold(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doHold(event);
}

MStatus MPxContext::drawFeedback(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doPtrMoved(event);
}

MStatus MPxContext::doPress(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doRelease(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doDrag(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doHold(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doPtrMoved(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doEnterRegion(MEvent&) {
    return MStatus::kSuccess;
}

MStatus MPxContext::doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doEnterRegion(event);
}

MStatus MPxContext::helpStateHasChanged(MEvent&) {
    return MStatus::kSuccess;
}

void MPxContext::deleteAction() {}

void MPxContext::completeAction() {}

void MPxContext::abortAction() {}

MStatus MPxContext::setImage(const MString& image, ImageIndex index) {
    if (index < kImage1 || index > kImage3) return MStatus::kInvalidParameter;
    fImages[index] = image;
    return MStatus::kSuccess;
}

MString MPxContext::image(ImageIndex index, MStatus* ReturnStatus) const {
    const bool ok = index >= kImage1 && index <= kImage3;
    if (ReturnStatus) *ReturnStatus = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok ? fImages[index] : MString();
}

MStatus MPxContext::getImage(MString& image, ImageIndex index) const {
    MStatus s;
    image = this->image(index, &s);
    return s;
}

MString MPxContext::stringClassName() const {
    MString name;
    getClassName(name);
    return name;
}

MStatus MPxContext::setCursor(const MCursor& newCursor) {
    fCursor = newCursor;
    return MStatus::kSuccess;
}

MStatus MPxContext::beginMarquee(MEvent& event) {
    MStatus status = event.getPosition(fMarqueeStart[0], fMarqueeStart[1]);
    if (!status) return status;
    fMarqueeEnd[0] = fMarqueeStart[0];
    fMarqueeEnd[1] = fMarqueeStart[1];
    fMarqueeActive = true;
    return MStatus::kSuccess;
}

MStatus MPxContext::dragMarquee(MEvent& event) {
    if (!fMarqueeActive) return MStatus::kFailure;
    return event.getPosition(fMarqueeEnd[0], fMarqueeEnd[1]);
}

MStatus MPxContext::releaseMarquee(MEvent& event, short& top, short& left, short& bottom, short& right) {
    if (!fMarqueeActive) return MStatus::kFailure;
    fMarqueeActive = false;
    MStatus status = event.getPosition(fMarqueeEnd[0], fMarqueeEnd[1]);
    if (!status) return status;
    left = std::min(fMarqueeStart[0], fMarqueeEnd[0]);
    right = std::max(fMarqueeStart[0], fMarqueeEnd[0]);
    bottom = std::min(fMarqueeStart[1], fMarqueeEnd[1]);
    top = std::max(fMarqueeStart[1], fMarqueeEnd[1]);
    return MStatus::kSuccess;
}
