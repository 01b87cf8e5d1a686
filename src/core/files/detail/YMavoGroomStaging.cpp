/*
 * Checks the counts, surface, strand roots and stream end that a reader has staged, and builds the
 * error text for a refusal. The check functions return false at the first failure and never touch
 * the fur; only commitSurface changes it, so it belongs after the checks have passed.
 */
#include "YMavoGroomStaging.h"

#include <cstdio>

#include "YMavoFur.h"
#include "YMavoMsg.h"

namespace YMavoFilesInternal {

std::string formatClassName(long version) {
    char name[40];
    // Pads to two digits, so 7 gives "YMavoGroomFile07"; even the longest 64-bit value needs only
    // 35 of the 40 bytes.
    std::snprintf(name, sizeof name, "YMavoGroomFile%02ld", version);
    return name;
}

int reportDamage(const std::string& who, const std::string& what) {
    yMavoMsg << yMavoError << who << "::read() - " << what << "; the groom is left as it was" << std::endl;
    return 1;
}

bool checkCounts(const std::string& who, long storedVerticesPerStrand, long storedStrands,
                 std::size_t& verticesPerStrand, std::size_t& numStrands) {
    if (storedVerticesPerStrand < 0 ||
        static_cast<unsigned long>(storedVerticesPerStrand) > kMaxVerticesPerStrand) {
        reportDamage(who,
                     "the file gives " + std::to_string(storedVerticesPerStrand) + " vertices per strand");
        return false;
    }
    // Stored counts 0, 1 and 2 all become 2, which also keeps the divisor below from being zero.
    const std::size_t n = storedVerticesPerStrand < 3 ? 2 : static_cast<std::size_t>(storedVerticesPerStrand);
    // Dividing the limit avoids a product that could overflow: with n = 2, up to 2147483647
    // strands pass.
    if (storedStrands < 0 || static_cast<unsigned long>(storedStrands) > kMaxVertices / n) {
        reportDamage(who, "the file gives " + std::to_string(storedStrands) + " strands of " +
                              std::to_string(n) + " vertices");
        return false;
    }
    // Written only once both counts have passed, so a refusal leaves the caller's values alone.
    verticesPerStrand = n;
    numStrands = static_cast<std::size_t>(storedStrands);
    return true;
}

bool checkSurfaceAndRoots(const std::string& who, const YMavoSubd& surface, const YSubdF1Index* faces,
                          std::size_t count) {
    if (surface.numFaces() == 0) {
        yMavoMsg << yMavoError << "YMavoGroomFileIO::read() - Sudb in file had no faces" << std::endl;
        return false;
    }
    for (std::size_t s = 0; s < count; ++s) {
        const YSubdF1Index f = faces[s];
        // The face is tested first, so faceCornerCount is never asked about a face outside the
        // surface. A face with 4 corners accepts sub-face 3 and refuses 4.
        if (f.face() >= surface.numFaces() || f.subFace() >= surface.faceCornerCount(f.face())) {
            reportDamage(who, "strand " + std::to_string(s) + " is rooted on face " +
                                  std::to_string(f.face()) + " sub-face " + std::to_string(f.subFace()) +
                                  ", which the surface of " + std::to_string(surface.numFaces()) +
                                  " faces lacks");
            return false;
        }
    }
    return true;
}

bool checkStreamEnd(const std::string& who, YMavoGzInput& stream) {
    std::string text;
    if (!stream.endsHere(text)) {
        reportDamage(who,
                     "the compressed stream is damaged, cut short or longer than its content (" + text + ")");
        return false;
    }
    return true;
}

void commitSurface(YMavoFur& fur, StagedGroom& staged) {
    // The staged surface is moved from here, so any check that needs it must run earlier.
    fur.subd() = std::move(staged.surface);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
}

void strandBoundingBox(const YMavoFur& fur, float box[6]) {
    const Ybbox3<float>& b = fur.strandBoundingBox();
    for (int k = 0; k < 3; ++k) {
        box[k] = b.min[k];
        box[k + 3] = b.max[k];
    }
}

}  // namespace YMavoFilesInternal
