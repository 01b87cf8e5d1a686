// Outside bytes through the three subdivision surface buffer readers (topology, hull vertices,
// UVs), then through everything a groom does with a surface it read: nothing may crash or read
// out of bounds, a refused buffer leaves the surface as it was, and what was read writes back.
//
// Input: two little-endian 16-bit lengths, then the topology buffer, the hull-vertex buffer and
// the UV buffer one after the other (lengths clipped to what is there; the UV buffer takes the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzQuiet.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoSubd_IO.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Patches, neighbours, UVs and a partition over a surface that the readers accepted.
void exercise(const YMavoSubd& s, bool havePositions, bool haveUVs) {
    for (std::uint32_t f = 0; f < s.numFaces(); ++f) {
        const std::uint32_t n = s.faceCornerCount(f);
        for (std::uint32_t k = 0; k < n; ++k) {
            for (std::uint32_t kind = 0; kind < 4; ++kind) {
                const std::uint32_t ngb = s.getNgbF1Index(f, k, kind);
                if (ngb == YMavoSubd::NoIndex) continue;
                check(((ngb & 0x3FFFFFFFu) >> 4) < s.numFaces());
                check((ngb & 0xFu) < s.faceCornerCount((ngb & 0x3FFFFFFFu) >> 4));
            }
            if (haveUVs) {
                Yvec2<float> uv[4];
                s.getF1UVs(uv, f, k);
            }
            if (havePositions) {
                Yvec3<float> patch[16];
                s.getF1BezierPatch(patch, f, k);
            }
        }
        if (havePositions) {
            Yvec3<float> patch[16];
            s.getF0BezierPatch(patch, f);
        }
    }
    if (!havePositions || s.numCorners() > 4096) return;
    YMavoSubdPartition partition(s);
    partition.update();
    Yvec3<float> point;
    std::uint32_t face, sub;
    Yvec2<float> uv, range(0.0f, 1e30f);
    if (partition.nearestPoint(point, face, sub, uv, Yvec3<float>(0.5f, 0.25f, 1.0f)))
        check(face < s.numFaces());
    if (partition.intersectRay(face, sub, uv, range, Yvec3<float>(0.1f, 0.2f, 5.0f),
                               Yvec3<float>(0.0f, 0.1f, -1.0f)))
        check(sub < s.faceCornerCount(face));
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    if (size < 4) return false;
    const std::size_t rest = size - 4;
    const std::size_t n1 = std::min<std::size_t>(data[0] | data[1] << 8, rest);
    const std::size_t n2 = std::min<std::size_t>(data[2] | data[3] << 8, rest - n1);
    // Each buffer in its own allocation, so a read past its end is caught.
    const std::vector<unsigned char> topo(data + 4, data + 4 + n1);
    const std::vector<unsigned char> vh0(data + 4 + n1, data + 4 + n1 + n2);
    const std::vector<unsigned char> uv(data + 4 + n1 + n2, data + size);

    // Start from a real surface so that refusals can be seen to change nothing.
    YMavoSubd s;
    const std::uint32_t quad[4] = {0, 1, 2, 3}, four = 4;
    check(s.rebuildTopology(&four, quad, 1));
    const float corners[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    s.updateVertices(corners, 3, static_cast<const float*>(nullptr));
    const std::vector<std::uint32_t> offsetsBefore = s.faceOffsets;

    const bool topoRead = YMavoSubdIO::TopoFromYSubdBuffer(s, topo.data(), topo.size());
    if (!topoRead) check(s.faceOffsets == offsetsBefore);
    const std::size_t levelOneBefore = s.vertices.size();
    const bool vh0Read = YMavoSubdIO::VH0FromYSubdBuffer(s, vh0.data(), vh0.size());
    if (!vh0Read) check(s.vertices.size() == levelOneBefore);
    const std::vector<std::uint32_t> uvIndicesBefore = s.faceUVIndices;
    const bool uvRead = YMavoSubdIO::UV0FromYSubdBuffer(s, uv.data(), uv.size());
    if (!uvRead) check(s.faceUVIndices == uvIndicesBefore);

    // Whatever was read writes back and reads again to the same topology and UV indices.
    std::vector<unsigned char> again(YMavoSubdIO::TopoToYSubdBufferSize(s));
    YMavoSubdIO::TopoToYSubdBuffer(again.data(), s);
    YMavoSubd copy;
    check(YMavoSubdIO::TopoFromYSubdBuffer(copy, again.data(), again.size()));
    check(copy.faceOffsets == s.faceOffsets && copy.faceVertices == s.faceVertices);
    if (uvRead) {
        std::vector<unsigned char> uvAgain(YMavoSubdIO::UV0ToYSubdBufferSize(s));
        YMavoSubdIO::UV0ToYSubdBuffer(uvAgain.data(), s);
        check(YMavoSubdIO::UV0FromYSubdBuffer(copy, uvAgain.data(), uvAgain.size()));
        check(copy.faceUVIndices == s.faceUVIndices);
    }

    exercise(s, s.hasPositions(), !s.faceUVIndices.empty());
    return topoRead;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
