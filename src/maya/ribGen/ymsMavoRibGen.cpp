// The RIB generator of a fur node and the factory the RIB host finds through the node.
#include "ymsMavoRibGen.h"

#include <maya/MObjectHandle.h>
#include <maya/MPoint.h>

#include <cfloat>
#include <new>
#include <string>

#include "YMavoMsg.h"
#include "YNameValueMap.h"
#include "YmMavoFurNode.h"

// The archive base gets the path as given, while furShapePath is extended to the shape because the
// destructor looks the fur node up from that path's own node.
ymsMavoRibGen::ymsMavoRibGen(const MDagPath& path) : YmMavoArchive(path), furShapePath(path) {
    furShapePath.extendToShape();
    setMotionModeToUseSamples();
}

ymsMavoRibGen::~ymsMavoRibGen() {
    // The node may hold a newer generator by now; only this one's own slot is freed.
    if (furShapePath.isValid())
        if (YmMavoFurNode* node = YmMavoFurNode::furNode(furShapePath.node()))
            if (node->mavoRibGen() == this) node->mavoRibGen() = nullptr;
}

void ymsMavoRibGen::refuse(const std::string& why) {
    // State 2 writes nothing for the node: no call that a renderer would take for the whole groom.
    gatherState = 2;
    // Cleared together because an earlier Rib() may have filled them, and a refused node must not
    // keep that output.
    outputKind = 0;
    ribData.clear();
    procLibrary.clear();
    yMavoMsg << yMavoWarn << "ymsMavoRibGen [" << furShapePath.partialPathName().asChar() << "]: " << why
             << " Nothing is written for it." << std::endl;
}

void ymsMavoRibGen::Init() {
    // Starts empty for each export, since Sample() only ever enlarges it.
    bound = MBoundingBox();
    std::string why;
    // Asked before init(), so a groom that does not fit is turned away before any gathering
    // starts.
    if (!memoryFits(why)) return refuse(why);
    try {
        init();
    } catch (const std::bad_alloc&) {
        refuse("the archive ran out of memory while it was gathered.");
    }
}

void ymsMavoRibGen::Sample() {
    // An inverted box: the first point it grows by replaces both corners, so x = 2 gives min.x =
    // max.x = 2.
    Ybbox3<float> box(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    // Negative values become 0 first; cast directly to size_t, -1 would turn into a huge index or
    // count.
    sample(static_cast<std::size_t>(sampleIndex < 0 ? 0 : sampleIndex),
           static_cast<std::size_t>(sampleCount < 0 ? 0 : sampleCount), static_cast<float>(shutterOpen),
           static_cast<float>(shutterClose), box);
    // Each sample's box is merged into the bound, which so covers the motion of all samples taken
    // in state 0.
    if (state() == 0)
        bound.expand(MBoundingBox(MPoint(box.min.x, box.min.y, box.min.z, 1.0), MPoint(box.max.x, box.max.y, box.max.z, 1.0)));
}

void ymsMavoRibGen::Rib() {
    outputKind = 0;
    ribData.clear();
    procLibrary.clear();
    if (state() == 0) {
        YNameValueMap map;
        bool serialized = false;
        try {
            serialized = serializeForRender(map);
            if (serialized) ribData = map.flatString();
        } catch (const std::bad_alloc&) {
            return refuse("the archive's text ran out of memory while it was written.");
        }
        // The call is announced only once its data string exists; otherwise outputKind stays 0 and
        // the library name stays empty.
        if (serialized) {
            outputKind = 1;
            procLibrary = "yrMavo.so";
        } else {
            yMavoMsg << yMavoError << "ymsMavoRibGen::Rib() - Ribgen failed. Unable to build name-value map."
                     << std::endl;
        }
    } else if (state() == 1) {
        // State 2 passes without a message here, because refuse() has already given its reason.
        yMavoMsg << yMavoError << "ymsMavoRibGen::Rib() - Ribgen failed. See earlier error." << std::endl;
    }
}

ymsRibGen* ymsMavoRibGenCreate(const MDagPath& path) { return YmMavoFurNode::ymsRibGenCreate(path); }
