// Curves of an Alembic archive as strands of a groom, in world space and rooted on its surface.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <cmath>
#include <exception>
#include <limits>

#include "MavoAlembicCurves.h"
#include "MavoAlembicIO.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoVertex.h"

namespace MavoAlembicIO {
namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

// One NaN or infinite component makes the whole point unusable. AddCurvesFromSchema asks this
// before the matrix step, where such a value would spread to the other components.
bool finite(const Imath::V3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// True when the sample's vertex counts are all non-negative and its positions hold every point
// they ask for, so that no curve reads past the positions.
bool sampleFits(const AG::ICurvesSchema::Sample& sample) {
    // A missing array passes because AddCurvesFromSchema returns early on it, before any index is
    // used.
    if (!sample.getCurvesNumVertices() || !sample.getPositions()) return true;  // nothing will be read
    // The sum is 64 bits wide because a few large counts already exceed 32 bits: three of
    // 2147483647 would wrap and could look small enough.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < sample.getCurvesNumVertices()->size(); ++i) {
        const Abc::int32_t c = (*sample.getCurvesNumVertices())[i];
        // AddCurvesFromSchema casts each count to size_t, where -1 would become a huge vertex
        // count.
        if (c < 0) return false;
        total += std::uint64_t(c);
    }
    // Counts {4, 3} need 7 positions: 7 or 10 pass, 6 fails. Surplus positions are left unread.
    return total <= sample.getPositions()->size();
}

}  // namespace

// Walks depth first, a parent before its children, and goes on below a match too. The resulting
// order matters: importAll takes its vertex count from the first usable object in this list.
void getAllCurves(Abc::IObject object, std::vector<Abc::IObject>& list) {
    if (object.getMetaData().get("schema") == "AbcGeom_Curve_v2") list.push_back(object);
    for (std::size_t i = 0; i < object.getNumChildren(); ++i) getAllCurves(object.getChild(i), list);
}

// Climbs from the parent to the archive's top and gathers the transforms on the way; ancestors of
// another kind contribute nothing. With no transform above it, the object gets the identity.
Imath::M44d getCurveTransform(Abc::IObject object) {
    Imath::M44d r;  // identity
    for (Abc::IObject a = object.getParent(); a.valid(); a = a.getParent()) {
        if (!AG::IXform::matches(a.getHeader())) continue;
        AG::IXform xform(a, Abc::kWrapExisting);
        AG::XformSample sample;
        xform.getSchema().get(sample, Abc::ISampleSelector(Abc::index_t(0)));
        // Imath multiplies row vectors from the left, so the nearest transform must stand
        // leftmost. With a parent that moves by (1,0,0) under a grandparent that scales by 2, the
        // origin goes to (1,0,0) and then (2,0,0).
        r = r * sample.getMatrix();
    }
    return r;
}

// Adds one strand per curve of the sample; counts the points that were not finite.
bool AddCurvesFromSchema(AG::ICurvesSchema::Sample& sample, Imath::M44d matrix, float widthScale,
                         YMavoFur& fur, std::size_t& nonFinite) {
    // The counts and positions are not checked again here, so the caller must have passed the
    // sample through sampleFits first.
    const Abc::Int32ArraySamplePtr counts = sample.getCurvesNumVertices();
    const Abc::P3fArraySamplePtr positions = sample.getPositions();
    const std::size_t n = counts ? counts->size() : 0;
    if (n == 0 || !positions) return true;
    const double(*M)[4] = matrix.x;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = std::size_t((*counts)[i]);
        // The strand gets its full length up front, so a skipped point keeps its slot and the
        // later points keep their index.
        std::vector<YMavoVertex> vertices(c, YMavoVertex());
        for (std::size_t j = 0; j < c; ++j) {
            const Imath::V3f& p = (*positions)[at + j];
            if (!finite(p)) {
                ++nonFinite;
                continue;  // left at the origin
            }
            const double x = p.x, y = p.y, z = p.z;
            // Row vector times matrix, with the translation in row 3, computed in double and
            // narrowed only at the end. Point (1,0,0) under a translation of (5,0,0) gives X = 1 +
            // 5 = 6 and W = 1.
            const float X = float(x * M[0][0] + y * M[1][0] + z * M[2][0] + M[3][0]);
            const float Y = float(x * M[0][1] + y * M[1][1] + z * M[2][1] + M[3][1]);
            const float Z = float(x * M[0][2] + y * M[1][2] + z * M[2][2] + M[3][2]);
            const float W = float(x * M[0][3] + y * M[1][3] + z * M[2][3] + M[3][3]);
            vertices[j].position = Yvec3<float>(X / W, Y / W, Z / W);
        }
        // All curves share one position array, so the start moves on by the full count, skipped
        // points included. With counts {4, 3} the second curve starts at 4.
        at += c;
        if (c >= 1) fur.addStrand(vertices, 0x1B, 1.0f, widthScale);
    }
    return true;
}

namespace {

// One scale serves the whole object: the first width divided by the fur's own, so 0.02 on a fur of
// 0.01 gives 2. Widths of another scope, or none, give the neutral 1.
float widthScaleOf(const AG::ICurvesSchema& schema, const YMavoFur& fur) {
    AG::IFloatGeomParam widths = schema.getWidthsParam();
    if (!widths.valid() || widths.getScope() != AG::kUniformScope) return 1.0f;
    AG::IFloatGeomParam::Sample s;
    widths.getExpanded(s, Abc::ISampleSelector(Abc::index_t(0)));
    if (!s.getVals() || s.getVals()->size() == 0) return 1.0f;
    // A fur without a base width cannot scale from it.
    if (!(fur.width() > 0.0f)) return 1.0f;
    return (*s.getVals())[0] / fur.width();
}

bool importAll(const char* path, std::function<void(float, int)>& callback, YMavoFur& fur) {
    Abc::IArchive archive(Alembic::AbcCoreOgawa::ReadArchive(), path ? path : "",
                          Abc::ErrorHandler::kQuietNoopPolicy);
    // The quiet policy turns a failed open into an invalid archive instead of an exception, so it
    // has to be tested here.
    if (!archive.valid()) return false;
    std::vector<Abc::IObject> objects;
    getAllCurves(archive.getTop(), objects);

    bool first = false;
    std::size_t nonFinite = 0;
    for (const Abc::IObject& object : objects) {
        AG::ICurves curves(object, Abc::kWrapExisting);
        const AG::ICurvesSchema& schema = curves.getSchema();
        if (!schema.valid()) continue;
        AG::ICurvesSchema::Sample sample;
        schema.get(sample, Abc::ISampleSelector(Abc::index_t(0)));
        // This comes before the setup below, so a rejected object cannot supply the vertex count
        // either.
        if (!sampleFits(sample)) {
            yMavoMsg << yMavoError << "MavoAlembicIO::ImportFurNode() - " << object.getFullName()
                     << ": the positions hold fewer points than the curves' vertex counts; object skipped"
                     << std::endl;
            continue;
        }
        // The first object with a curve gives the vertex count; one without curves cannot.
        if (!first && sample.getNumCurves() > 0) {
            const int verticesPerStrand = (*sample.getCurvesNumVertices())[0];
            // A lone object counts its curves, while several objects count as one strand each: one
            // object with 500 curves and 500 objects both give 500.
            const std::uint32_t strandCount =
                std::uint32_t(objects.size() == 1 ? sample.getNumCurves() : objects.size());
            const float area = fur.calculateTotalArea();
            float density = 0.0f;
            if (area > 0.0f && std::isfinite(area)) {
                density = float(strandCount) / area;
            } else {
                yMavoMsg << yMavoWarn << "MavoAlembicIO::ImportFurNode() - the surface has no area; density 0"
                         << std::endl;
            }
            // Runs once, before growth is switched off and strands are added. Calling an empty
            // std::function would throw, hence the test.
            if (callback) callback(density, verticesPerStrand);
            fur.growthIsEnabled() = false;
            fur.shouldGrowTotallyFresh() = false;
            fur.numVerticesPerStrand(std::size_t(verticesPerStrand));
            fur.reserveStrands(strandCount);
            fur.startUpdatingStrands();
            first = true;
        }
        // Until an object with curves has been found, strand updating has not been started and
        // nothing may be added.
        if (!first) continue;
        const float widthScale = widthScaleOf(schema, fur);
        AddCurvesFromSchema(sample, getCurveTransform(object), widthScale, fur, nonFinite);
    }
    if (nonFinite)
        yMavoMsg << yMavoWarn << "MavoAlembicIO::ImportFurNode() - " << nonFinite
                 << " points with coordinates that are not finite were placed at the origin" << std::endl;
    fur.stopUpdatingStrands(3);
    fur.rebuildStrandFaces(false);
    return true;
}

}  // namespace

bool ImportFurNode(const char* path, unsigned int /*count*/, std::function<void(float, int)>& callback,
                   YMavoFur& fur) {
    // Exceptions from the archive, the callback or an allocation end here as an error line and
    // false, so standard ones do not reach the caller.
    try {
        return importAll(path, callback, fur);
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "MavoAlembicIO::ImportFurNode() - " << (path ? path : "") << ": "
                 << e.what() << std::endl;
        return false;
    }
}

}  // namespace MavoAlembicIO
