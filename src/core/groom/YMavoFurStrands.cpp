// The strand set of a fur: adding, deleting, resizing and resampling strands.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>

#include "YMavoFur.h"
#include "YMavoFurStrandFaces.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoSubdPatchEval.h"
#include "detail/YMavoBulkResize.h"
#include "detail/YMavoStrandDetail.h"
#include "nurbs/Ynunbsc.h"

namespace {

// Strand indices and first-vertex offsets are 32-bit: a fur holds fewer than 2^32 of each.
bool fitsStrandIndexing(std::size_t strands, std::size_t verticesPerStrand, const char* caller) {
    const std::uint64_t limit = 0xFFFFFFFFull;
    const std::uint64_t n = verticesPerStrand > 0 ? verticesPerStrand : 1;
    if (strands <= limit / n) return true;
    yMavoMsg << yMavoError << caller << " - " << strands << " strands of " << verticesPerStrand
             << " vertices exceed the 2^32 vertices a fur can index; refused" << std::endl;
    return false;
}

// The bilinear texture coordinate at (u, v) of a level-1 face's four corner UVs.
Yvec2<float> bilinearUV(const Yvec2<float> c[4], const Yvec2<float>& uv) {
    const Yvec2<float> lower = c[0] + uv.x * (c[1] - c[0]);
    const Yvec2<float> upper = c[3] + uv.x * (c[2] - c[3]);
    return lower + uv.y * (upper - lower);
}

// The texture coordinate at a surface location; (0, 0) where the surface has none.
Yvec2<float> surfaceUV(const YMavoSubd& s, YSubdF1Index f, const Yvec2<float>& uv) {
    Yvec2<float> corners[4];
    if (!s.getF1UVs(corners, f.face(), f.subFace())) return Yvec2<float>(0.0f, 0.0f);
    return bilinearUV(corners, uv);
}

// The straight strand of length 1 along the surface normal that growth places at a sample.
struct StraightStrand {
    Yvec3<float> origin;
    Yvec3<float> normal;

    StraightStrand(const YMavoSubd& s, const YMavoFurStrandFaces::Sample& sample) {
        Yvec3<float> du, dv;
        const YMavoSubdPatchEval patch(s, sample.first.face(), sample.first.subFace());
        const Yvec3<float> p = patch.computePoint(du, dv, sample.second);
        const Yhmat3<float> frame =
            YMavoMath::surfaceTangentsToTransformationMatrix(p, du, dv, YMavoMath::RowMajor);
        origin = frame.row(3);
        normal = frame.row(1);
    }
    // Vertex i of n, evenly spaced from the root to the tip.
    Yvec3<float> vertex(std::size_t i, std::size_t n) const {
        return origin + (n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f) * normal;
    }
};

using Attributes = YMavoStrandAttributes;

// The value arrays of the six attributes addStrand appends to. Sized to exactly `total` strands,
// as that many appends leave them, with the strands from `first` on left for the caller to write.
struct AppendedAttributes {
    Attributes::Attribute<unsigned char>* flags;
    Attributes::Attribute<YFraction1>* densityScales;
    Attributes::Attribute<YFraction1>* widthScales;
    Attributes::Attribute<YSubdF1Index>* faces;
    Attributes::Attribute<Yvec2<float>>* params;
    Attributes::Attribute<Yvec2<float>>* textureUVs;

    explicit AppendedAttributes(Attributes& a)
        : flags(a.flagsAttr()),
          densityScales(a.densityScaleAttr()),
          widthScales(a.widthScaleAttr()),
          faces(a.rootSubdF1IndexAttr()),
          params(a.rootSubdF1ParamsAttr()),
          textureUVs(a.rootSubdTextureUVAttr()) {}

    // True when each of the six holds one value per strand.
    bool oneValuePerStrand() const {
        return flags->dim() == 1 && densityScales->dim() == 1 && widthScales->dim() == 1 &&
               faces->dim() == 1 && params->dim() == 1 && textureUVs->dim() == 1;
    }
    bool holds(const Attributes::AttributeInterface* attribute) const {
        const Attributes::AttributeInterface* six[] = {flags, densityScales, widthScales,
                                                       faces, params,        textureUVs};
        return std::find(std::begin(six), std::end(six), attribute) != std::end(six);
    }
    void resize(YMavoStrandInternal::BulkResize& resize, std::size_t first, std::size_t total) const {
        auto add = [&](auto* attribute) {
            resize.add(attribute->values(), total, attribute->defaultValue(), first);
        };
        add(flags);
        add(densityScales);
        add(widthScales);
        add(faces);
        add(params);
        add(textureUVs);
    }
};

// Queues attribute.updateNumStrands(total); the root frames of the strands from `first` on are
// left for the strands' constructors, which write every one.
void resizeForNewStrands(YMavoStrandInternal::BulkResize& resize, Attributes::AttributeInterface& attribute,
                         std::size_t first, std::size_t total) {
    const bool frames = attribute.typeId() == Attributes::TypeAffineMatrix;
    YMavoStrandInternal::AddAttribute(resize, attribute, total, frames ? first : total);
}

// What setMinNumStrands(total) does to one attribute, queued, as resizeForNewStrands leaves it.
void growAtLeast(YMavoStrandInternal::BulkResize& resize, Attributes::AttributeInterface& attribute,
                 std::size_t first, std::size_t total) {
    if (attribute.numStrands() < total) resizeForNewStrands(resize, attribute, first, total);
}

// True when strands appended from `first` on can be filled in place: one value per strand in
// the appended attributes and strand k's vertices at k * n.
bool appendsInBulk(const AppendedAttributes& appended, const YMavoVertexBuffer& buffer, std::size_t first,
                   std::size_t n) {
    return appended.oneValuePerStrand() && buffer.positions.size() == first * n &&
           buffer.colours.size() == first * n;
}

}  // namespace

Yvec3<float>* YMavoFur::verticesInStrandOrder() const {
    return m_verticesInStrandOrder &&
                   m_vertexBuffer->positions.size() >= m_strands.size() * m_numVerticesPerStrand
               ? m_vertexBuffer->positions.data()
               : nullptr;
}

std::size_t YMavoFur::deleteStrands(std::size_t first, bool groomFileOnly) {
    const std::size_t old = m_strands.size();
    if (first >= old) return old;
    m_strandFaces->removeStrands(first, *this);
    const long from = static_cast<long>(first), last = static_cast<long>(old);
    const bool parallel = last - from >= YMavoStrandInternal::ParallelMinimum;
#pragma omp parallel for schedule(static) if (parallel)
    for (long k = from; k < last; ++k) delete m_strands[static_cast<std::size_t>(k)];
    m_strands.resize(first);
    if (first == 0) m_verticesInStrandOrder = true;
    m_attributes->updateNumStrands(first, groomFileOnly);
    m_vertexBuffer->resize(first * m_numVerticesPerStrand);
    m_rootExtensionBuffer->resize(first * m_numRootExtensionVerticesPerStrand);
    m_strandsSnapshot->clear();
    strandSetChanged();
    return old;
}

bool YMavoFur::resetNumStrands(std::size_t count) {
    if (!fitsStrandIndexing(count, m_numVerticesPerStrand, "YMavoFur::resetNumStrands()")) return false;
    // The large arrays are resized together, each as resize(n, value) would, with their new pages
    // touched and filled by all threads.
    const std::size_t old = m_strands.size();
    YMavoStrandInternal::BulkResize resize;
    for (Attributes::AttributeInterface* a : m_attributes->attributes())
        resizeForNewStrands(resize, *a, old, count);
    const std::size_t vertices = count * m_numVerticesPerStrand;
    resize.add(m_vertexBuffer->positions, vertices, Yvec3<float>(0.0f, 0.0f, 0.0f), vertices);
    resize.add(m_vertexBuffer->colours, vertices, YMavoVertexBuffer::ColourAndDist{0, 0, 0, 0}, vertices);
    resize.run();
    m_rootExtensionBuffer->resize(count * m_numRootExtensionVerticesPerStrand);
    if (count > old) {
        // A new strand depends on its index alone, so the slots fill in any order and at once;
        // pieces are handed out as threads come free, so one thread held up elsewhere delays little.
        m_strands.resize(count, nullptr);
        const long first = static_cast<long>(old), last = static_cast<long>(count);
        bool allocated = true;
#pragma omp parallel for schedule(dynamic, 4096) reduction(&& : allocated) if (last - first >= YMavoStrandInternal::ParallelMinimum)
        for (long k = first; k < last; ++k) {
            m_strands[k] = new (std::nothrow) YMavoStrand(static_cast<std::size_t>(k), *m_strandFurData);
            allocated = allocated && m_strands[k] != nullptr;
        }
        if (!allocated) {
            for (std::size_t k = old; k < count; ++k) delete m_strands[k];
            m_strands.resize(old);
            throw std::bad_alloc();
        }
    } else {
        for (std::size_t k = count; k < old; ++k) delete m_strands[k];
        m_strands.resize(count);
    }
    m_strandsSnapshot->clear();
    strandSetChanged();
    return true;
}

void YMavoFur::reserveStrands(std::size_t count) {
    m_strands.reserve(count);
    m_attributes->reserveStrands(count);
    m_vertexBuffer->reserve(count * m_numVerticesPerStrand);
    m_rootExtensionBuffer->reserve(count * m_numRootExtensionVerticesPerStrand);
}

YMavoStrand* YMavoFur::addStrand(const std::vector<YMavoVertex>& vertices, const YSubdF1Index& rootFace,
                                 const Yvec2<double>& rootParams, const Yvec2<float>& rootUV,
                                 unsigned char flags, float densityScale, float widthScale) {
    // Strand k's vertices must stay at k * n: a list of another length is refused outright.
    if (!YMavoStrandInternal::CheckVertexCount(m_numVerticesPerStrand, vertices.size())) return nullptr;
    const std::size_t k = m_strands.size();
    if (!fitsStrandIndexing(k + 1, m_numVerticesPerStrand, "YMavoFur::addStrand()")) return nullptr;

    YMavoStrandAttributes& a = *m_attributes;
    auto append = [k](auto* attribute, const auto& value) {
        attribute->updateNumStrands(k + 1);
        attribute->value(k) = value;
    };
    append(a.flagsAttr(), flags);
    append(a.densityScaleAttr(), YFraction1::fromFloat(densityScale));
    append(a.widthScaleAttr(), YFraction1::fromFloat(widthScale));
    append(a.rootSubdF1IndexAttr(), rootFace);
    append(a.rootSubdF1ParamsAttr(), Yvec2<float>(rootParams));
    append(a.rootSubdTextureUVAttr(), rootUV);
    a.setMinNumStrands(k + 1);

    std::unique_ptr<YMavoStrand> strand(new YMavoStrand(k, *m_strandFurData, vertices));
    m_strands.push_back(strand.get());
    if (strand->firstVertex() != k * m_numVerticesPerStrand) m_verticesInStrandOrder = false;
    m_strandsSnapshot->clear();
    strandSetChanged();
    return strand.release();
}

YMavoStrand* YMavoFur::addStrand(std::vector<YMavoVertex>& vertices, unsigned char flags, float densityScale,
                                 float widthScale) {
    if (vertices.empty()) {
        YMavoStrandInternal::CheckVertexCount(m_numVerticesPerStrand, 0);
        return nullptr;
    }
    m_subdPartition->update();
    Yvec3<float> point;
    YSubdF1Index face;
    Yvec2<float> uv;
    if (!m_subdPartition->nearestPoint(point, face, uv, vertices[0].position)) {
        yMavoMsg << yMavoError << "YMavoFur::addStrand() - the surface has no face to root the strand on"
                 << std::endl;
        return nullptr;
    }
    const Yvec2<float> textureUV = surfaceUV(*m_subd, face, uv);
    vertices[0].position = point;
    return addStrand(vertices, face, Yvec2<double>(uv), textureUV, flags, densityScale, widthScale);
}

bool YMavoFur::addRandomStraightStrands(std::size_t count, std::vector<YMavoStrand*>* added) {
    // Whatever is refused leaves `added` as count null entries.
    auto noneAdded = [&]() {
        if (added) added->assign(count, nullptr);
    };
    if (count == 0) {
        noneAdded();
        return true;
    }
    if (m_strandFaces->numF1Faces() == 0) {
        noneAdded();
        yMavoMsg << yMavoError << "YMavoFur::addRandomStraightStrands() - the surface has no face to grow on"
                 << std::endl;
        return false;
    }
    if (!fitsStrandIndexing(m_strands.size() + count, m_numVerticesPerStrand,
                            "YMavoFur::addRandomStraightStrands()")) {
        noneAdded();
        return false;
    }
    const std::vector<YMavoFurStrandFaces::Sample>& samples =
        m_strandFaces->sampleAdditionalStrands(count, *this);
    if (samples.size() < count) {
        noneAdded();
        yMavoMsg << yMavoError
                 << "YMavoFur::addRandomStraightStrands() - the surface has no positions to grow on"
                 << std::endl;
        return false;
    }

    const std::size_t n = m_numVerticesPerStrand;
    const std::vector<YMavoColour3<unsigned char>> gradient =
        YMavoStrandInternal::DisplayGradient(n, m_displayRootColour, m_displayTipColour);
    const AppendedAttributes appended(*m_attributes);
    if (!appendsInBulk(appended, *m_vertexBuffer, m_strands.size(), n)) {
        // The buffers do not have the layout the bulk path fills: one strand at a time.
        std::vector<YMavoVertex> vertices(n);
        for (std::size_t i = 0; i < n; ++i) {
            vertices[i].distanceFromRoot = 0;
            vertices[i].packedDirection = YMavoVertex::ZeroDirection;
            vertices[i].r = gradient[i].r;
            vertices[i].g = gradient[i].g;
            vertices[i].b = gradient[i].b;
        }
        noneAdded();
        reserveStrands(m_strands.size() + count);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const StraightStrand line(*m_subd, samples[k]);
            for (std::size_t i = 0; i < n; ++i) vertices[i].position = line.vertex(i, n);
            YMavoStrand* strand =
                addStrand(vertices, samples[k].first, Yvec2<double>(samples[k].second),
                          surfaceUV(*m_subd, samples[k].first, samples[k].second), 0x1B, 1.0f, 1.0f);
            if (added) (*added)[k] = strand;
        }
        return true;
    }

    // Every array is sized once and each strand fills only its own slots, as addStrand would
    // have filled them one strand after another.
    const std::size_t first = m_strands.size(), total = first + count;
    YMavoStrandInternal::BulkResize resize;
    appended.resize(resize, first, total);
    for (YMavoStrandAttributes::AttributeInterface* attribute : m_attributes->attributes())
        if (!appended.holds(attribute)) growAtLeast(resize, *attribute, first, total);
    resize.add(m_vertexBuffer->positions, total * n, Yvec3<float>(0.0f, 0.0f, 0.0f), first * n);
    resize.add(m_vertexBuffer->colours, total * n, YMavoVertexBuffer::ColourAndDist{0, 0, 0, 0}, first * n);
    resize.add(m_strands, total, nullptr, first);
    if (added) {
        added->clear();
        resize.add(*added, count);
    }
    resize.run();
    m_rootExtensionBuffer->reserve(total * m_numRootExtensionVerticesPerStrand);

    const YFraction1 fullScale = YFraction1::fromFloat(1.0f);
    Yvec3<float>* positions = m_vertexBuffer->positions.data();
    YMavoVertexBuffer::ColourAndDist* colours = m_vertexBuffer->colours.data();
    unsigned char* flags = appended.flags->values().data();
    YFraction1* densityScales = appended.densityScales->values().data();
    YFraction1* widthScales = appended.widthScales->values().data();
    YSubdF1Index* faces = appended.faces->values().data();
    Yvec2<float>* params = appended.params->values().data();
    Yvec2<float>* textureUVs = appended.textureUVs->values().data();
    std::exception_ptr failure;
    const long strandCount = static_cast<long>(count);
#pragma omp parallel for schedule(dynamic, 256) if (strandCount >= YMavoStrandInternal::ParallelMinimum)
    for (long i = 0; i < strandCount; ++i) {
        const std::size_t k = first + static_cast<std::size_t>(i);
        const YMavoFurStrandFaces::Sample& sample = samples[static_cast<std::size_t>(i)];
        const StraightStrand line(*m_subd, sample);
        for (std::size_t v = 0; v < n; ++v) {
            positions[k * n + v] = line.vertex(v, n);
            colours[k * n + v] =
                YMavoVertexBuffer::ColourAndDist{gradient[v].r, gradient[v].g, gradient[v].b, 0};
        }
        flags[k] = 0x1B;
        densityScales[k] = fullScale;
        widthScales[k] = fullScale;
        faces[k] = sample.first;
        params[k] = Yvec2<float>(Yvec2<double>(sample.second));
        textureUVs[k] = surfaceUV(*m_subd, sample.first, sample.second);
        // The view's constructor writes the distance bytes and the root frame.
        try {
            m_strands[k] = new YMavoStrand(k, *m_strandFurData);
        } catch (...) {
#pragma omp critical(YMavoFurAddStrandsFailure)
            if (!failure) failure = std::current_exception();
        }
        if (added) (*added)[static_cast<std::size_t>(i)] = m_strands[k];
    }
    if (failure) {
        deleteStrands(first, false);
        noneAdded();
        std::rethrow_exception(failure);
    }
    m_strandsSnapshot->clear();
    strandSetChanged();
    return true;
}

void YMavoFur::numVerticesPerStrand(std::size_t count) {
    if (count == m_numVerticesPerStrand) return;
    if (count < 3) count = 2;
    const std::size_t numStrands = m_strands.size();
    if (!fitsStrandIndexing(numStrands, count, "YMavoFur::numVerticesPerStrand()")) return;
    const std::size_t oldN = m_numVerticesPerStrand;

    // Each strand's new vertices are taken from the linear curve through 3 samples per span of
    // the cubic through its old vertices; they go to a new array, which then replaces the old.
    std::vector<Yvec3<float>, YAlignedAllocator<Yvec3<float>>> resampled(numStrands * count);
    const Yvec3<float>* old = m_vertexBuffer->positions.data();
    const long strandCount = static_cast<long>(numStrands);
#pragma omp parallel if (strandCount >= YMavoStrandInternal::ParallelMinimum)
    {
        std::vector<Yvec3<double>> points(oldN);
#pragma omp for schedule(static)
        for (long k = 0; k < strandCount; ++k) {
            const Yvec3<float>* v = old + static_cast<std::size_t>(k) * oldN;
            for (std::size_t i = 0; i < oldN; ++i) points[i] = Yvec3<double>(v[i]);
            Ynunbsc cubic, linear;
            cubic.centripetalbesselcubicinterp(points.data(), static_cast<int>(oldN));
            cubic.calcpointsperspan(linear, 3);
            Yvec3<float>* out = resampled.data() + static_cast<std::size_t>(k) * count;
            if (!linear.valid()) {
                for (std::size_t i = 0; i < count; ++i)
                    out[i] = oldN > 0 ? v[0] : Yvec3<float>(0.0f, 0.0f, 0.0f);
                continue;
            }
            const double a = linear.knots()[linear.degree() - 1];
            const double b = linear.knots()[linear.ncv() - 1];
            for (std::size_t i = 0; i < count; ++i) {
                double t =
                    i == 0
                        ? a
                        : (i == count - 1 ? b : a + static_cast<double>(i) / static_cast<double>(count - 1));
                if (t > b) t = b;
                Yvec3<double> p;
                linear.calcpoint(p, t);
                out[i] = Yvec3<float>(p);
            }
        }
    }

    startUpdatingStrands();
    m_numVerticesPerStrand = count;
    m_vertexBuffer->positions.swap(resampled);
    m_vertexBuffer->colours.resize(numStrands * count);
    m_isColoured = false;
    const std::vector<YMavoColour3<unsigned char>> gradient =
        YMavoStrandInternal::DisplayGradient(count, m_displayRootColour, m_displayTipColour);
    for (std::size_t k = 0; k < numStrands; ++k) {
        m_strands[k]->firstVertex(k * count);
        YMavoStrandInternal::Paint(m_strands[k]->colours(), gradient);
        m_strands[k]->updateDistancesFromRoot();
    }
    m_verticesInStrandOrder = true;
    stopUpdatingStrands(StrandSetChanged | PositionsChanged | ColoursChanged | TextureCoordinatesChanged |
                        VerifyStrands);
}
