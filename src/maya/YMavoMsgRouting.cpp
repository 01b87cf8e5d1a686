/*
 * Builds one output chain per message level: a marker holds a buffer, the buffer passes characters
 * to its device, and the device hands finished lines to the level's handler. The ten objects live
 * in file-level pointers between attach and detach. Both functions read pDebugDevice as the sign
 * that the chains exist, so it must stay the first pointer set and must be null again after a
 * detach.
 */
#include "YMavoMsgRouting.h"

#include "YMavoMsg.h"
#include "YMavoMsgStream.h"

namespace {

// Message routing objects, owned from load to unload.
YMavoMsgStreamDevice<DebugHandler>* pDebugDevice = nullptr;
YMavoMsgStreamDevice<InfoHandler>* pInfoDevice = nullptr;
YMavoMsgStreamDevice<WarnHandler>* pWarnDevice = nullptr;
YMavoMsgStreamDevice<ErrorHandler>* pErrorDevice = nullptr;
YMavoMsgStreamDevice<CriticalHandler>* pCriticalDevice = nullptr;
YMavoMsgStreamBuffer<DebugHandler>* pDebugBuffer = nullptr;
YMavoMsgStreamBuffer<InfoHandler>* pInfoBuffer = nullptr;
YMavoMsgStreamBuffer<WarnHandler>* pWarnBuffer = nullptr;
YMavoMsgStreamBuffer<ErrorHandler>* pErrorBuffer = nullptr;
YMavoMsgStreamBuffer<CriticalHandler>* pCriticalBuffer = nullptr;

// Nulling the caller's pointer is what lets a later attach build the chains anew.
template <class T>
void freeAndClear(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

void yMavoAttachMessageRouting() {
    if (pDebugDevice) return;
    pDebugDevice = new YMavoMsgStreamDevice<DebugHandler>;
    pInfoDevice = new YMavoMsgStreamDevice<InfoHandler>;
    pWarnDevice = new YMavoMsgStreamDevice<WarnHandler>;
    pErrorDevice = new YMavoMsgStreamDevice<ErrorHandler>;
    pCriticalDevice = new YMavoMsgStreamDevice<CriticalHandler>;
    // A buffer keeps the raw pointer it is given here, so its device has to exist first and
    // outlive it.
    pDebugBuffer = new YMavoMsgStreamBuffer<DebugHandler>(pDebugDevice);
    pInfoBuffer = new YMavoMsgStreamBuffer<InfoHandler>(pInfoDevice);
    pWarnBuffer = new YMavoMsgStreamBuffer<WarnHandler>(pWarnDevice);
    pErrorBuffer = new YMavoMsgStreamBuffer<ErrorHandler>(pErrorDevice);
    pCriticalBuffer = new YMavoMsgStreamBuffer<CriticalHandler>(pCriticalDevice);
    yMavoDebug.streamBuffer = pDebugBuffer;
    yMavoInfo.streamBuffer = pInfoBuffer;
    yMavoWarn.streamBuffer = pWarnBuffer;
    yMavoError.streamBuffer = pErrorBuffer;
    yMavoCritical.streamBuffer = pCriticalBuffer;
}

void yMavoDetachMessageRouting() {
    if (!pDebugDevice) return;
    // Markers and stream let go of the buffers before anything is deleted, so no message can be
    // written into freed memory.
    yMavoDebug.streamBuffer = nullptr;
    yMavoInfo.streamBuffer = nullptr;
    yMavoWarn.streamBuffer = nullptr;
    yMavoError.streamBuffer = nullptr;
    yMavoCritical.streamBuffer = nullptr;
    yMavoMsg.buffer(nullptr);
    yMavoMsg.teeTarget(YMavoMsgTeeNone);
    // A line still collected without its newline is dropped unshown with its device.
    freeAndClear(pDebugBuffer);
    freeAndClear(pInfoBuffer);
    freeAndClear(pWarnBuffer);
    freeAndClear(pErrorBuffer);
    freeAndClear(pCriticalBuffer);
    // Devices go after the buffers that point to them.
    freeAndClear(pDebugDevice);
    freeAndClear(pInfoDevice);
    freeAndClear(pWarnDevice);
    freeAndClear(pErrorDevice);
    freeAndClear(pCriticalDevice);
}

