#include "YMavoOSMFileIn.h"

#include <Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIntAttribute.h>
#include <OpenEXR/ImfMatrixAttribute.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfStringVectorAttribute.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledInputFile.h>

#include <new>
#include <set>
#include <stdexcept>

#include "detail/YMavoOSMChannels.h"
#include "detail/YMavoOSMHeaderScan.h"

namespace {

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

const char* typeName(Imf::PixelType t) {
    switch (t) {
        case Imf::UINT:
            return "UINT";
        case Imf::HALF:
            return "HALF";
        case Imf::FLOAT:
            return "FLOAT";
        default:
            return "UNKNOWN";
    }
}

[[noreturn]] void fail(const std::string& text) {
    throw std::runtime_error("YMavoOSMFileIn : " + text);
}

void checkChannel(const Imf::ChannelList& channels, const char* name, Imf::PixelType expected,
                  const std::string& fileName) {
    const Imf::Channel* c = channels.findChannel(name);
    if (!c) fail("missing channel " + quoted(name) + " in file " + quoted(fileName));
    if (c->type != expected)
        fail("channel " + quoted(name) + " has incorrect pixel type " + typeName(c->type) + " expected " +
             typeName(expected) + ", in file " + quoted(fileName));
}

}  // namespace

YMavoOSMFileIn::YMavoOSMFileIn(const char* path) {
    for (int i = 0; i < 16; ++i) m_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    const std::string pathText = path ? path : "";
    const std::string refusal = ymavo_osm::scanHeader(
        pathText, {s_maxSide, s_maxPixels, s_maxTiles, s_maxPixels * s_maxBytesPerPixel});
    if (!refusal.empty()) fail("failed to open file " + quoted(pathText) + " : " + refusal);
    try {
        m_file = std::make_unique<Imf::TiledInputFile>(pathText.c_str(), Imf::globalThreadCount());
    } catch (const Iex::BaseExc& e) {
        fail("failed to open file " + quoted(pathText) + " : " + e.what());
    } catch (const std::bad_alloc&) {
        // A header that asks for more memory than there is (sizes the scan cannot judge) is
        // refused like any other file that cannot be opened.
        fail("failed to open file " + quoted(pathText) + " : not enough memory for what its header declares");
    }
    const Imf::Header& header = m_file->header();
    const std::string fileName = m_file->fileName();
    if (const auto* v = header.findTypedAttribute<Imf::IntAttribute>("osmVersion")) m_version = v->value();
    if (m_file->levelMode() != Imf::ONE_LEVEL) fail("invalid level mode in file " + quoted(fileName));

    std::set<std::string> layers;
    header.channels().layers(layers);
    for (const char* layer : ymavo_osm::kLayers)
        if (!layers.count(layer)) fail("missing layer " + quoted(layer) + " in file " + quoted(fileName));
    for (const ymavo_osm::Channel& c : ymavo_osm::kChannels)
        checkChannel(header.channels(), c.name, c.type, fileName);

    if (m_version > 0) {
        const auto* ids = header.findTypedAttribute<Imf::StringVectorAttribute>("objectIds");
        if (!ids)
            fail("missing string vector attribute " + quoted("objectIds") + " in file " + quoted(fileName));
        m_objectIds = ids->value();
    } else {
        const auto* subd = header.findTypedAttribute<Imf::StringAttribute>("subd");
        if (!subd) fail("missing string attribute " + quoted("subd") + " in file " + quoted(fileName));
        m_objectIds.assign(1, subd->value());
    }
    const auto* matrix = header.findTypedAttribute<Imf::M44fAttribute>("matrix");
    if (!matrix)
        fail("missing float 4x4 matrix attribute " + quoted("matrix") + " in file " + quoted(fileName));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_matrix[4 * r + c] = matrix->value()[r][c];
}

YMavoOSMFileIn::~YMavoOSMFileIn() = default;

std::pair<unsigned, unsigned> YMavoOSMFileIn::dimensions() const {
    return ymavo_osm::dimensions(m_file->dataWindowForLevel(0));
}

void YMavoOSMFileIn::read(float* depth, float* slab, unsigned* occupancy, bool depthInterleaved,
                          bool slabInterleaved, bool occupancyInterleaved) {
    char* const arrays[3] = {reinterpret_cast<char*>(depth), reinterpret_cast<char*>(slab),
                             reinterpret_cast<char*>(occupancy)};
    const bool interleaved[3] = {depthInterleaved, slabInterleaved, occupancyInterleaved};
    m_file->setFrameBuffer(ymavo_osm::frameBuffer(m_file->dataWindowForLevel(0), arrays, interleaved));
    m_file->readTiles(0, m_file->numXTiles(0) - 1, 0, m_file->numYTiles(0) - 1, 0);
}
