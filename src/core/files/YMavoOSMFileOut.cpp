#include "YMavoOSMFileOut.h"

#include <Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIntAttribute.h>
#include <OpenEXR/ImfMatrixAttribute.h>
#include <OpenEXR/ImfStringVectorAttribute.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledOutputFile.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "YMavoOSMFileIn.h"
#include "detail/YMavoOSMChannels.h"

const int YMavoOSMFileOut::m_version = 1;

YMavoOSMFileOut::YMavoOSMFileOut(const char* path, const std::vector<std::string>& objectIds,
                                 const std::pair<unsigned, unsigned>& size, const Yhmat3<float>& matrix,
                                 YMavoOSMMajor major) {
    const std::string pathText = path ? path : "";
    // A map the reader would refuse is not written (this also keeps the size within OpenEXR's int).
    const std::int64_t w = size.first, h = size.second;
    if (w == 0 || h == 0 || w > YMavoOSMFileIn::s_maxSide || h > YMavoOSMFileIn::s_maxSide ||
        w * h > YMavoOSMFileIn::s_maxPixels)
        throw std::runtime_error("YMavoOSMFileOut : failed to open file \"" + pathText +
                                 "\" : invalid map size " + std::to_string(size.first) + " x " +
                                 std::to_string(size.second));
    const int width = int(size.first), height = int(size.second);
    try {
        Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                           Imf::ZIP_COMPRESSION);
        for (const ymavo_osm::Channel& c : ymavo_osm::kChannels)
            header.channels().insert(c.name, Imf::Channel(c.type));
        // The whole map is one tile, so a write or read is one tile call.
        header.setTileDescription(
            Imf::TileDescription(unsigned(width), unsigned(height), Imf::ONE_LEVEL, Imf::ROUND_DOWN));
        header.insert("osmVersion", Imf::IntAttribute(m_version));
        header.insert("objectIds", Imf::StringVectorAttribute(objectIds));
        Imath::M44f m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = major == kYMavoOSMColumnMajor ? matrix.m[4 * c + r] : matrix.m[4 * r + c];
        header.insert("matrix", Imf::M44fAttribute(m));
        m_file = std::make_unique<Imf::TiledOutputFile>(pathText.c_str(), header, Imf::globalThreadCount());
    } catch (const Iex::BaseExc& e) {
        throw std::runtime_error("YMavoOSMFileOut : failed to open file \"" + pathText + "\" : " + e.what());
    }
}

YMavoOSMFileOut::~YMavoOSMFileOut() = default;

std::pair<unsigned, unsigned> YMavoOSMFileOut::dimensions() const {
    return ymavo_osm::dimensions(m_file->header().dataWindow());
}

void YMavoOSMFileOut::write(const float* depth, const float* slab, const unsigned* occupancy,
                            bool depthInterleaved, bool slabInterleaved, bool occupancyInterleaved) {
    // The frame buffer only reads through these pointers when writing.
    char* const arrays[3] = {reinterpret_cast<char*>(const_cast<float*>(depth)),
                             reinterpret_cast<char*>(const_cast<float*>(slab)),
                             reinterpret_cast<char*>(const_cast<unsigned*>(occupancy))};
    const bool interleaved[3] = {depthInterleaved, slabInterleaved, occupancyInterleaved};
    m_file->setFrameBuffer(ymavo_osm::frameBuffer(m_file->header().dataWindow(), arrays, interleaved));
    m_file->writeTiles(0, m_file->numXTiles(0) - 1, 0, m_file->numYTiles(0) - 1, 0);
}
