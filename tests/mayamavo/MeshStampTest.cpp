// CRC-32C against Boost.CRC on every length and alignment, and the mesh stamp built on it.
#include <gtest/gtest.h>

#include <boost/crc.hpp>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>
#include <mayasim/Session.h>

#include "YCRC32C.h"
#include "YmMavoHelpers.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

using BoostCrc32c = boost::crc_optimal<32, 0x1EDC6F41, 0xFFFFFFFF, 0xFFFFFFFF, true, true>;

// Boost returns the finished checksum, with the final inversion applied. The YCRC32C functions
// return the running register, which is why their results are inverted with ~ before each
// comparison.
std::uint32_t boostCrc(const void* data, std::size_t size) {
    BoostCrc32c crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

TEST(Crc32cTest, BothPathsEqualBoostOnEveryLengthAndAlignment) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(20231);
    // The buffer has to cover the largest offset plus the longest length, 15 + 65535 = 65550
    // bytes.
    std::vector<unsigned char> buffer(70000);
    for (unsigned char& b : buffer) b = static_cast<unsigned char>(rng());
    // The lengths sit on and beside multiples of 8 and 16, where code working in wider steps
    // changes over to its leftover bytes. Length 0 must leave the register as it was.
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 65, 127, 1001, 4097, 65535};
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length : lengths) {
            const unsigned char* p = buffer.data() + offset;
            const std::uint32_t expected = boostCrc(p, length);
            EXPECT_EQ(~YCRC32C::updateSoftware(YCRC32C::kStart, p, length), expected) << offset << " " << length;
            EXPECT_EQ(~YCRC32C::update(YCRC32C::kStart, p, length), expected) << offset << " " << length;
            // The hardware path is called directly only where the processor offers it; update() is
            // checked on every machine.
            if (YCRC32C::hardwareAvailable()) {
                EXPECT_EQ(~YCRC32C::updateHardware(YCRC32C::kStart, p, length), expected) << offset << " " << length;
            }
        }
    }
    // Fed in uneven pieces, the register carries over.
    std::uint32_t crc = YCRC32C::kStart;
    std::size_t at = 0;
    // The register returned for one piece is the start value for the next, and the inversion
    // happens once, after the last. The pieces add up to 4370 bytes and must give the same result
    // as one pass over them.
    for (std::size_t piece : {3u, 13u, 1u, 250u, 7u, 4096u}) {
        crc = YCRC32C::update(crc, buffer.data() + at, piece);
        at += piece;
    }
    EXPECT_EQ(~crc, boostCrc(buffer.data(), at));
    // The check value of the standard ("123456789").
    EXPECT_EQ(~YCRC32C::update(YCRC32C::kStart, "123456789", 9), 0xE3069283u);
}

class MeshStampTest : public ::testing::Test {
protected:
    // A grid of quads; returns the shape.
    MObject makeGrid(int columns, int rows, double lift, MObject* transform = nullptr) {
        MPointArray points;
        // Points are laid out row by row, columns + 1 to a row. The term 0.01 * c * r bends the
        // sheet, so the points do not all share one height.
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) points.append(MPoint(c * 0.5, lift + 0.01 * c * r, r * 0.25));
        MIntArray counts, connects;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // v is the quad's first corner, and the four indices go round its edge. With 2
                // columns, r = 1 and c = 0 give v = 3 and the corners 3, 4, 7, 6.
                const int v = r * (columns + 1) + c;
                counts.append(4);
                for (int k : {v, v + 1, v + columns + 2, v + columns + 1}) connects.append(k);
            }
        }
        MFnMesh fn;
        MStatus status;
        // Created without a parent, the mesh comes with a new transform, and that transform is
        // what create() returns. The shape has to be reached through the DAG path.
        MObject xf = fn.create(points.length(), counts.length(), points, counts, connects, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        if (transform) *transform = xf;
        MDagPath path;
        MDagPath::getAPathTo(xf, path);
        path.extendToShape();
        return path.node();
    }

    // The mesh in world space, as the fur node receives it from a mesh's worldMesh output.
    static MObject worldMesh(const MObject& shape) {
        MStatus status;
        MPlug plug = MFnDependencyNode(shape).findPlug("worldMesh", true, &status);
        EXPECT_TRUE(status);
        // Element 0 belongs to the first instance of the shape. The data holds points already in
        // world space, so after moving the transform a test must fetch it again to see the new
        // positions.
        MObject data = plug.elementByLogicalIndex(0).asMObject();
        EXPECT_FALSE(data.isNull());
        return data;
    }

    // The stamp as written out: counts, then each world-space point as four doubles.
    static std::uint32_t expectedStamp(const MObject& shape) {
        MFnMesh fn(shape);
        EXPECT_GT(fn.numVertices(), 0);
        std::vector<unsigned char> bytes;
        auto put = [&bytes](const void* p, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        // Order and width are part of the stamp: three 32-bit counts, 12 bytes, followed by 32
        // bytes for each point. The 760-point grid gives 12 + 760 * 32 = 24332 bytes.
        const std::int32_t counts[3] = {fn.numVertices(), fn.numEdges(), fn.numPolygons()};
        put(counts, sizeof counts);
        MPointArray points;
        EXPECT_TRUE(fn.getPoints(points, MSpace::kWorld));
        for (unsigned i = 0; i < points.length(); ++i) {
            const double xyzw[4] = {points[i].x, points[i].y, points[i].z, points[i].w};
            put(xyzw, sizeof xyzw);
        }
        return boostCrc(bytes.data(), bytes.size());
    }

    mayasim::Session m_session;
};

TEST_F(MeshStampTest, StampIsTheCrcOfCountsAndWorldPointsAndFollowsEveryChange) {
    // Without a mesh the stamp is 0.
    EXPECT_EQ(YmMavoHelpers::meshStamp(MObject::kNullObj), 0u);

    MObject transform;
    const MObject grid = makeGrid(37, 19, 0.0, &transform);  // 760 points: more than one block
    const std::uint32_t stamp = YmMavoHelpers::meshStamp(worldMesh(grid));
    EXPECT_EQ(stamp, expectedStamp(worldMesh(grid)));

    // A second grid built from the same numbers has the same stamp, so the stamp depends on the
    // content and not on which node holds it.
    EXPECT_EQ(YmMavoHelpers::meshStamp(worldMesh(makeGrid(37, 19, 0.0))), stamp);

    MFnTransform(transform).setTranslation(MVector(0.0, 1.0, 0.0), MSpace::kTransform);
    const std::uint32_t moved = YmMavoHelpers::meshStamp(worldMesh(grid));
    EXPECT_NE(moved, stamp);
    EXPECT_EQ(moved, expectedStamp(worldMesh(grid)));

    // Other counts or points, other stamps.
    EXPECT_NE(YmMavoHelpers::meshStamp(worldMesh(makeGrid(19, 37, 0.0))), stamp);
    // The 19 by 37 grid above has the same 760 points, 1462 edges and 703 faces as the first, so
    // just its point positions set it apart. This one, with a row less, differs in its counts too.
    EXPECT_NE(YmMavoHelpers::meshStamp(worldMesh(makeGrid(37, 18, 0.0))), stamp);
    EXPECT_NE(YmMavoHelpers::meshStamp(worldMesh(makeGrid(37, 19, 0.5))), stamp);
}

// The stamp reads the host's points where they are: it never has the host copy the point array out,
// and moving the mesh still changes it.
TEST_F(MeshStampTest, StampReadsThePointsInPlace) {
    MObject transform;
    const MObject grid = makeGrid(40, 30, 0.0, &transform);
    const MObject data = worldMesh(grid);
    // The counter is read after the world mesh has been fetched, so copies made while producing
    // that data are not charged to the stamp.
    const std::size_t before = mayasim::meshPointArrayCopies();
    const std::uint32_t stamp = YmMavoHelpers::meshStamp(data);
    EXPECT_EQ(mayasim::meshPointArrayCopies(), before) << "no copy of the host's point array";
    MFnTransform(transform).setTranslation(MVector(0.25, 0.0, -2.0), MSpace::kTransform);
    const MObject moved = worldMesh(grid);
    const std::size_t beforeMoved = mayasim::meshPointArrayCopies();
    const std::uint32_t movedStamp = YmMavoHelpers::meshStamp(moved);
    EXPECT_EQ(mayasim::meshPointArrayCopies(), beforeMoved);
    EXPECT_NE(movedStamp, stamp);
    // The copy the reference below makes is counted: the counter sees copies.
    EXPECT_EQ(movedStamp, expectedStamp(moved));
    EXPECT_EQ(mayasim::meshPointArrayCopies(), beforeMoved + 1);
    // The data fetched before the move still holds the old points. This comparison comes after the
    // counter check because expectedStamp makes a copy of its own.
    EXPECT_EQ(stamp, expectedStamp(data));
}

}  // namespace
