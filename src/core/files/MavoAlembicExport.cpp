// Grooms as Alembic curves: one curves object per groom (packed) or one per curve, under the
// archive's "transform" object, with widths, groom properties or the strands' attributes.
#include <Alembic/Abc/All.h>
#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "MavoAlembicAttributes.h"
#include "MavoAlembicIO.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"

namespace MavoAlembicIO {
namespace {

namespace Abc = Alembic::Abc;
namespace AG = Alembic::AbcGeom;

const char* const kApplicationWriter = "Mavo groom export";

// Everything written for one groom, sized once for its N curves.
struct GroomCurves {
    std::vector<const YMavoStrand*> strands;  // the S exported strands
    std::size_t numCurves = 0;                // N = S + external guides
    std::size_t numVertices = 0;              // V
    // Point j of curve c is at c * V + j. Strands fill curves 0 to S - 1 and external guides S to
    // N - 1; the per-curve arrays below use the same order.
    std::vector<Imath::V3f> positions;
    // N * V values when widths are per vertex, otherwise N.
    std::vector<float> widths;
    // This and rootUVs stay empty unless kForUnrealEngine is set.
    std::vector<Abc::int32_t> numbers;
    std::vector<Imath::V2f> rootUVs;
    // One entry per curve, 1 for a guide and 0 otherwise; filled only when `tagged` is true, which
    // is what writeCurves() checks before reading it.
    std::vector<Abc::int8_t> guideTags;
    bool tagged = false;
};

std::vector<const YMavoStrand*> exportedStrands(const YMavoFur& fur, float ratio, std::uint32_t flags) {
    const std::size_t n = fur.numStrands();
    // The fraction is dropped: a ratio of 0.5 on 7 strands gives 3.5 and so 3 strands. They are
    // the first ones in index order, not a spread over the groom.
    const double wanted = std::trunc(double(n) * double(ratio));
    // A negative or NaN ratio takes no strand; above 1 takes them all.
    const std::size_t m = !(wanted > 0.0) ? 0 : (wanted >= double(n) ? n : std::size_t(wanted));
    std::vector<const YMavoStrand*> list;
    list.reserve(m);
    const auto* flagsAttr = fur.attributes().flagsAttr();
    for (std::size_t s = 0; s < m; ++s) {
        // Both low bits have to be set, so a value of 1 or 2 leaves the strand out. The filter
        // runs after the ratio has fixed m, so fewer than m strands may remain; skipped ones are
        // not replaced by later strands.
        if ((flags & kEnabledStrandsOnly) && (flagsAttr->value(s) & 0x3) != 0x3) continue;
        list.push_back(fur.strand(s));
    }
    return list;
}

// The taper of per-vertex widths: 1 up to the tip scale offset, then down to the tip scale.
std::vector<float> taperProfile(std::size_t V, float tipScale, float tipScaleOffset) {
    std::vector<float> profile(V, 1.0f);
    const float X = float(V) - 1.0f;
    // X is the last vertex index and a the point on that scale where the taper starts. With V = 5,
    // offset 0.5 and tip scale 0.2, X is 4 and a is 2, and the profile is 1, 1, 1, 0.6, 0.2.
    const float a = tipScaleOffset * X;
    // The test also guards the division: a vertex beyond a can exist only when X - a is positive.
    // An offset of 1 or more, or a single vertex with offset 0, leaves the profile at 1.
    for (std::size_t j = 0; j < V; ++j)
        if (float(j) > a) profile[j] = 1.0f - ((float(j) - a) * (1.0f / (X - a))) * (1.0f - tipScale);
    return profile;
}

// The groom's clump curves. Widths and attributes are read by strand index, so a strand that is
// not one of this groom's own is left out rather than trusted.
std::vector<const YMavoStrand*> clumpCurves(const YMavoFur& fur, const ClumpStrands& clumps,
                                            const char* attrName) {
    std::vector<const YMavoStrand*> list = clumps.representatives(fur, attrName);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&fur](const YMavoStrand* s) {
                                  // The order matters: the null test comes before the index is
                                  // read, and the index is checked before strand() is called with
                                  // it. The final pointer comparison drops a strand of another
                                  // groom whose index happens to be in range.
                                  return !s || s->index() >= fur.numStrands() || fur.strand(s->index()) != s;
                              }),
               list.end());
    return list;
}

// Guide tags from the clumps: a strand is a guide when it is one of the clump guide strands.
void tagClumpGuides(GroomCurves& g, const YMavoFur& fur, const ClumpStrands& clumps, const char* attrName,
                    const float* guideRatio) {
    // Marks are kept by strand index over the whole groom, so a guide returned twice changes
    // nothing and one that is not exported is simply never looked up.
    std::vector<char> isGuide(fur.numStrands(), 0);
    for (const YMavoStrand* s : clumps.guides(fur, attrName, guideRatio))
        if (s && s->index() < isGuide.size()) isGuide[s->index()] = 1;
    g.tagged = true;
    // numCurves is set by gather(), so this has to run after it.
    g.guideTags.assign(g.numCurves, 0);
    for (std::size_t c = 0; c < g.strands.size(); ++c) {
        const std::size_t index = g.strands[c]->index();
        g.guideTags[c] = Abc::int8_t(index < isGuide.size() ? isGuide[index] : 0);
    }
}

// Needs g.strands and g.numVertices set by the caller and fills the other arrays from them.
// `guides` may be null, which means no external guides for this groom.
void gather(GroomCurves& g, const YMavoFur& fur, const FurExtraGuides* guides, std::uint32_t flags,
            std::uint64_t firstNumber, bool externalGuidesGiven) {
    const std::size_t S = g.strands.size(), E = guides ? std::size_t(guides->count) : 0, V = g.numVertices;
    g.numCurves = S + E;
    const std::size_t N = g.numCurves;
    g.positions.resize(N * V);
    // Points are row vectors: the rows of the linear part are m[0..2], m[4..6] and m[8..10], and
    // the translation m[12..14] is divided by m[15]. inverseOf() inverts this same map, so a
    // change here has to be made there too.
    const double* m = fur.surfaceMatrix().m;
    for (std::size_t c = 0; c < S; ++c) {
        const Yvec3<float>* p = g.strands[c]->vertices();
        for (std::size_t j = 0; j < V; ++j) {
            const double x = p[j].x, y = p[j].y, z = p[j].z;
            g.positions[c * V + j] = Imath::V3f(float(x * m[0] + y * m[4] + z * m[8] + m[12] / m[15]),
                                                float(x * m[1] + y * m[5] + z * m[9] + m[13] / m[15]),
                                                float(x * m[2] + y * m[6] + z * m[10] + m[14] / m[15]));
        }
    }
    // External guides are already in world space and at V points each, so they are copied without
    // the matrix. With S = 3, the first guide starts at 3 * V.
    for (std::size_t e = 0; e < E; ++e)
        for (std::size_t j = 0; j < V; ++j) {
            const Yvec3<float>& p = guides->points[e * V + j];
            g.positions[(S + e) * V + j] = Imath::V3f(p.x, p.y, p.z);
        }

    const float D = fur.width();
    // writeCurves() repeats this test to find its slice of the widths; if the two differed, it
    // would read the array with the wrong stride.
    const bool perVertex = (flags & kWidthPerVertex) && V > 1;
    const std::vector<float> profile = taperProfile(V, fur.tipScale(), fur.tipScaleOffset());
    const auto* widthScale = fur.attributes().widthScaleAttr();
    g.widths.resize(perVertex ? N * V : N);
    for (std::size_t c = 0; c < N; ++c) {
        // A strand's width scale is a fraction of 255: with D = 0.1, a stored 51 gives about 0.02.
        // External guides have no strand to look up and take the full width.
        const float w =
            c < S ? D * (float(widthScale->value(g.strands[c]->index()).value) * 0.003921569f) : D;
        if (!perVertex) {
            g.widths[c] = w;
            continue;
        }
        for (std::size_t j = 0; j < V; ++j) g.widths[c * V + j] = w * profile[j];
    }

    // The arrays below are read only under the same flag in writeCurves().
    if (!(flags & kForUnrealEngine)) return;
    g.numbers.resize(N);
    g.rootUVs.resize(N);
    for (std::size_t c = 0; c < N; ++c) {
        // Numbering continues from groom to groom: after a first groom of 10 curves, the second
        // starts at 10.
        g.numbers[c] = Abc::int32_t(firstNumber + c);
        // A curve at or past S exists only when `guides` is not null, so the pointer is read only
        // where it is valid.
        const Yvec2<float> uv = c < S ? g.strands[c]->rootSubdTextureUV() : guides->rootUVs[c - S];
        g.rootUVs[c] = Imath::V2f(uv.x, uv.y);
    }
    // This depends on external guides being given to the export at all, not on this groom having
    // received some. A groom that won none still gets its tags, all 0.
    if (externalGuidesGiven) {
        g.tagged = true;
        g.guideTags.assign(N, 0);
        for (std::size_t c = S; c < N; ++c) g.guideTags[c] = 1;
    }
}

// The curves sample and the parameters of curves [first, first + count) of the groom.
void writeCurves(AG::OCurves& curves, const GroomCurves& g, std::size_t first, std::size_t count,
                 const YMavoFur& fur, std::uint32_t flags, std::int32_t groupId) {
    const std::size_t V = g.numVertices;
    const bool perVertex = (flags & kWidthPerVertex) && V > 1;
    // Every curve of a groom has the same number of vertices, so the counts are V repeated.
    const std::vector<Abc::int32_t> counts(count, Abc::int32_t(V));
    // Start and length of the width slice scale with this: with V = 8 and per-vertex widths, curve
    // 2 starts at 16; with one width per curve it starts at 2.
    const std::size_t widthsPerCurve = perVertex ? V : 1;
    AG::OFloatGeomParam::Sample widths(
        Abc::FloatArraySample(g.widths.data() + first * widthsPerCurve, count * widthsPerCurve),
        perVertex ? AG::kVertexScope : AG::kUniformScope);
    // The samples point into g and `counts` without copying, so both have to live until set()
    // below has written them. Texture coordinates and normals are passed as empty samples.
    AG::OCurvesSchema::Sample sample(Abc::P3fArraySample(g.positions.data() + first * V, count * V),
                                     Abc::Int32ArraySample(counts), AG::kCubic, AG::kNonPeriodic, widths,
                                     AG::OV2fGeomParam::Sample(), AG::ON3fGeomParam::Sample(),
                                     AG::kBezierBasis);
    curves.getSchema().set(sample);
    Abc::OCompoundProperty arb = curves.getSchema().getArbGeomParams();
    const bool packed = flags & kPackCurves;
    if (flags & kForUnrealEngine) {
        AddGeomAttr<int>(arb, "groom_group_id", AG::kConstantScope, &groupId, 1);
        AddGeomAttr<int>(arb, "groom_id", AG::kUniformScope, g.numbers.data() + first, count);
        // AddGeomAttr takes orvo vectors, while the groom's arrays hold Imath ones, so the slice
        // is converted first.
        std::vector<Yvec2<float>> uvs(count);
        for (std::size_t c = 0; c < count; ++c)
            uvs[c] = Yvec2<float>(g.rootUVs[first + c].x, g.rootUVs[first + c].y);
        AddGeomAttr<Yvec2<float>>(arb, "groom_root_uv", AG::kUniformScope, uvs.data(), count);
        if (g.tagged) {
            // A packed object needs a tag for each of its curves. Otherwise the object holds one
            // curve, count is 1, and a single constant value covers it.
            const AG::GeometryScope scope = packed ? AG::kUniformScope : AG::kConstantScope;
            // GeomOf has no 8-bit type, so this parameter is written directly instead of through
            // AddGeomAttr.
            AG::OCharGeomParam guide(arb, "groom_guide", false, scope, 1);
            guide.set(
                AG::OCharGeomParam::Sample(Abc::CharArraySample(g.guideTags.data() + first, count), scope));
        }
        return;
    }
    // The strands' own attributes; external guide curves carry none.
    const std::size_t S = g.strands.size();
    // Reached for the separate object of an external guide. It also keeps S - first below from
    // wrapping around, as both are unsigned.
    if (first >= S) return;
    const std::size_t strandCount = std::min(count, S - first);
    const YMavoStrand* const* strands = g.strands.data() + first;
    fur.attributes().map<CheckAndExportAttribute>(strands, strandCount, V, arb);
}

// Errors leave as exceptions. The archive and its objects are local, so they are released on
// return as well as on a throw; the caller can check or remove the file only after that.
// `exporting` holds the name of the groom last begun.
void exportAll(const YMavoFur* const* furs, std::uint64_t numFurs, const char* const* names,
               const float* exportRatios, const float* guideRatios, const char* fileName, std::uint32_t flags,
               const char* clumpAttributeName, const ExtraGuides* extraGuides, std::uint64_t* numExported,
               const ClumpStrands* clumps, std::string& exporting) {
    std::vector<FurExtraGuides> assigned;
    // The list gets one entry per groom, null ones included, so assigned[i] below is valid for
    // each groom.
    if (extraGuides) AssignExtraGuidesToFurNodes(assigned, *extraGuides, furs, numFurs);

    Abc::OArchive archive = Abc::CreateArchiveWithInfo(Alembic::AbcCoreOgawa::WriteArchive(), fileName, 0,
                                                       kApplicationWriter, "");
    // No matrix is set on this object, because gather() has already moved the points to world
    // space.
    AG::OXform transform(archive.getTop(), "transform");
    std::uint64_t base = 0;
    for (std::uint64_t i = 0; i < numFurs; ++i) {
        // Skipped grooms still use up their index, so default names and group ids follow the
        // position in `furs`: with a null first entry, the next groom is furNode_1.
        if (!furs || !furs[i]) continue;
        const YMavoFur& fur = *furs[i];
        const std::string name = names && names[i] ? std::string(names[i]) : "furNode_" + std::to_string(i);
        // Set before the groom's arrays are allocated, so that a failed allocation can be reported
        // with its name.
        exporting = name;
        GroomCurves g;
        g.numVertices = fur.numVerticesPerStrand();
        // Clump curves take neither the export ratio nor the enabled-strands filter.
        g.strands = (flags & kExportClumpCurves)
                        ? clumpCurves(fur, *clumps, clumpAttributeName)
                        : exportedStrands(fur, exportRatios ? exportRatios[i] : 1.0f, flags);
        // A groom without strands writes no object, not even for external guides assigned to it.
        // Its count stays 0 and the numbering does not advance.
        if (g.strands.empty()) continue;
        gather(g, fur, extraGuides ? &assigned[i] : nullptr, flags, base, extraGuides != nullptr);
        if ((flags & kForUnrealEngine) && (flags & kTagGuideCurves) && !extraGuides)
            tagClumpGuides(g, fur, *clumps, clumpAttributeName, guideRatios ? &guideRatios[i] : nullptr);

        // The override id travels in the upper 16 bits of the flags, so it ranges from 0 to 65535.
        // Flags of 0x0003004C give group 3 with the override, Unreal and pack bits set.
        const std::int32_t groupId = (flags & kOverrideGroupId) ? std::int32_t(flags >> 16) : std::int32_t(i);
        if (flags & kPackCurves) {
            AG::OCurves curves(transform, name);
            writeCurves(curves, g, 0, g.numCurves, fur, flags, groupId);
        } else {
            // Each curve becomes its own object under the groom, a slice of length 1 of the same
            // arrays, so packed and separate exports hold the same points and widths.
            AG::OXform groom(transform, name);
            for (std::size_t c = 0; c < g.numCurves; ++c) {
                AG::OXform curveTransform(groom, "curve_" + std::to_string(c));
                AG::OCurves curves(curveTransform, "curve_Shape" + std::to_string(c));
                writeCurves(curves, g, c, 1, fur, flags, groupId);
            }
        }
        // The count includes the external guides, not only the strands.
        if (numExported) numExported[i] = g.numCurves;
        base += g.numCurves;
    }
    // These properties sit on the shared transform, so they are written once per archive and not
    // per groom.
    if (flags & kForUnrealEngine) {
        Abc::OCompoundProperty user = transform.getSchema().getUserProperties();
        Abc::OInt16Property(user, "groom_version_major").set(1);
        Abc::OInt16Property(user, "groom_version_minor").set(4);
        Abc::OStringProperty(user, "groom_tool").set("Mavo-1.0.0-beta.1");
    }
}

}  // namespace

bool ExportFurNodes(const YMavoFur* const* furs, std::uint64_t numFurs, const char* const* names,
                    const float* exportRatios, const float* guideRatios, const char* fileName,
                    std::uint32_t flags, const char* clumpAttributeName, const ExtraGuides* extraGuides,
                    std::uint64_t* numExported, const ClumpStrands* clumps) {
    if (numExported) std::fill(numExported, numExported + numFurs, 0);
    // Clump curves and clump guide tags take their strands from the clump library, which builds
    // on this one; asked for without it, the export refuses instead of writing other curves.
    const bool clumpGuideTags = (flags & kForUnrealEngine) && (flags & kTagGuideCurves) && !extraGuides;
    // This check and the file name check return before the archive is created, so a file already
    // at that path is left as it was.
    if (((flags & kExportClumpCurves) || clumpGuideTags) && !clumps) {
        yMavoMsg
            << yMavoError
            << "MavoAlembicIO::ExportFurNodes() - clump curves and clump guide tags are not available here"
            << std::endl;
        return false;
    }
    if (!fileName || !*fileName) {
        yMavoMsg << yMavoError << "MavoAlembicIO::ExportFurNodes() - no file name" << std::endl;
        return false;
    }
    // The archive was released while the error passed; a half-written one must not stay.
    const auto refuse = [&](const std::string& why) {
        std::remove(fileName);
        // exportAll() may have filled in counts for the grooms it finished before the error.
        if (numExported) std::fill(numExported, numExported + numFurs, 0);
        yMavoMsg << yMavoError << "MavoAlembicIO::ExportFurNodes() - " << fileName << ": " << why
                 << std::endl;
        return false;
    };
    // Declared outside the try block so that the handlers can still read it.
    std::string exporting;
    // bad_alloc is caught ahead of its base class std::exception; in the other order its own
    // message would never be used.
    try {
        exportAll(furs, numFurs, names, exportRatios, guideRatios, fileName, flags, clumpAttributeName,
                  extraGuides, numExported, clumps, exporting);
        // The archive is closed by destructors as exportAll() returns, so the mark can be tested
        // only here. The throw lands in the handler below, which removes the file.
        if (!ArchiveWasClosed(fileName)) throw std::runtime_error(kArchiveNotClosed);
    } catch (const std::bad_alloc&) {
        // A fur whose strands the process holds may still need more than it can take for their copies
        // in the archive's samples: said as the memory it is, naming the fur.
        return refuse(
            (exporting.empty() ? std::string("the archive") : "the curves of fur node '" + exporting + "'") +
            " need more memory than the process can take; nothing is written.");
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    return true;
}

}  // namespace MavoAlembicIO
