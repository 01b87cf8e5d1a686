// The RIB generator of a fur node and the factory the RIB host finds through the node.
#include "ymsMavoRibGen.h"

#include <maya/MObjectHandle.h>
#include <maya/MPoint.h>

#include <cfloat>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "YMavoFur.h"
#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YNameValueMap.h"
#include "YmMavoFurNode.h"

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

namespace {

// What the generator holds at its peak for an archive of `vertices` strand vertices (the groom phase
// carries them), `strands` strand indices and `attributeBytes` bytes of serialized strand values: the
// archive's copies (a position and a colour a vertex, 15 bytes), the buffer each array is packed from,
// the map's base64 text of it (4/3 of its bytes) and the flat text the map is written out as.
std::uint64_t ribBytes(std::uint64_t vertices, std::uint64_t strands, std::uint64_t attributeBytes) {
    const std::uint64_t raw = 15 * vertices + 8 * strands + attributeBytes;
    return 2 * raw + 2 * (raw * 4 / 3 + 4);
}

}  // namespace

bool ymsMavoRibGen::archiveFits(std::string& why) const {
    YmMavoFurNode* node = furShapePath.isValid() ? YmMavoFurNode::furNode(furShapePath.node()) : nullptr;
    YMavoFur* groom = node ? node->fur(false) : nullptr;
    if (groom == nullptr) return true;
    const bool groomPhase = MPlug(node->thisMObject(), YmMavoFurNode::ia_phase).asShort() == 0;
    unsigned long count = 0, attributeBytes = 0;
    groom->attributes().getSerializedAttrSize(count, attributeBytes);
    const std::uint64_t strands = groom->numStrands();
    const std::uint64_t vertices =
        groomPhase ? std::uint64_t(groom->numEnabledStrands()) * groom->numVerticesPerStrand() : 0;
    const std::uint64_t need = ribBytes(vertices, strands, attributeBytes);
    const std::uint64_t can = YMavoFurGrowth::processMemoryBound();
    if (can == 0 || need <= can) return true;
    std::ostringstream text;
    text << "the archive of " << strands << " strands (" << vertices << " vertices carried) needs at least "
         << need << " bytes; the process can take " << can << " bytes.";
    why = text.str();
    return false;
}

void ymsMavoRibGen::refuse(const std::string& why) {
    // State 2 writes nothing for the node: no call that a renderer would take for the whole groom.
    gatherState = 2;
    outputKind = 0;
    ribData.clear();
    procLibrary.clear();
    yMavoMsg << yMavoWarn << "ymsMavoRibGen [" << furShapePath.partialPathName().asChar() << "]: " << why
             << " Nothing is written for it." << std::endl;
}

void ymsMavoRibGen::Init() {
    bound = MBoundingBox();
    std::string why;
    if (!archiveFits(why)) return refuse(why);
    try {
        init();
    } catch (const std::bad_alloc&) {
        refuse("the archive ran out of memory while it was gathered.");
    }
}

void ymsMavoRibGen::Sample() {
    Ybbox3<float> box(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    sample(static_cast<std::size_t>(sampleIndex < 0 ? 0 : sampleIndex),
           static_cast<std::size_t>(sampleCount < 0 ? 0 : sampleCount), static_cast<float>(shutterOpen),
           static_cast<float>(shutterClose), box);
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
            serialized = serialize(map);
            if (serialized) ribData = map.flatString();
        } catch (const std::bad_alloc&) {
            return refuse("the archive's text ran out of memory while it was written.");
        }
        if (serialized) {
            outputKind = 1;
            procLibrary = "yrMavo.so";
        } else {
            yMavoMsg << yMavoError << "ymsMavoRibGen::Rib() - Ribgen failed. Unable to build name-value map."
                     << std::endl;
        }
    } else if (state() == 1) {
        yMavoMsg << yMavoError << "ymsMavoRibGen::Rib() - Ribgen failed. See earlier error." << std::endl;
    }
}

ymsRibGen* ymsMavoRibGenCreate(const MDagPath& path) { return YmMavoFurNode::ymsRibGenCreate(path); }
