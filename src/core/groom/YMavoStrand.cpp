#include "YMavoStrand.h"

#include <ygmath/Ymath.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoStrandDetail.h"

namespace {

YMavoStrandAttributes& attributesOf(const YMavoStrandFurData& data) {
    return *data.attributes;
}

}  // namespace

YMavoStrand::YMavoStrand(std::size_t index, YMavoStrandFurData& furData)
    : m_furData(&furData),
      m_index(static_cast<std::uint32_t>(index)),
      m_firstVertex(static_cast<std::uint32_t>(index * furData.fur->numVerticesPerStrand())) {
    updateDistancesFromRoot();
    updateRootSubdMatrix(nullptr);
}

YMavoStrand::YMavoStrand(std::size_t index, YMavoStrandFurData& furData,
                         const std::vector<YMavoVertex>& vertices)
    : m_furData(&furData), m_index(static_cast<std::uint32_t>(index)), m_firstVertex(0) {
    if (!YMavoStrandInternal::CheckVertexCount(furData.fur->numVerticesPerStrand(), vertices.size())) return;
    YMavoVertexBuffer& buffer = *furData.vertexBuffer;
    m_firstVertex = static_cast<std::uint32_t>(buffer.size());
    // No exact reserve here: one per appended strand would reallocate the whole buffer every time.
    for (const YMavoVertex& v : vertices) {
        buffer.positions.push_back(v.position);
        buffer.colours.push_back(YMavoVertexBuffer::ColourAndDist{v.r, v.g, v.b, v.distanceFromRoot});
    }
    updateDistancesFromRoot();
    updateRootSubdMatrix(nullptr);
}

std::size_t YMavoStrand::numVertices() const {
    return m_furData->fur->numVerticesPerStrand();
}

YMavoVertex YMavoStrand::getVertexWorld(std::size_t i) const {
    const Yvec3<float>& p = vertices()[i];
    const Yvec3<double> world = Yvec3<double>(p) * fur().surfaceMatrix();
    const YMavoVertexBuffer::ColourAndDist& c = colours()[i];
    YMavoVertex v;
    v.position = Yvec3<float>(world);
    v.distanceFromRoot = c.dist;
    v.packedDirection = YMavoVertex::ZeroDirection;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    return v;
}

Yvec3<float> YMavoStrand::positionOnStrand(float t, bool normalised) const {
    const std::size_t n = numVertices();
    const Yvec3<float>* v = vertices();
    const long last = static_cast<long>(n) - 1;
    if (normalised) t *= static_cast<float>(last);
    long i = static_cast<long>(t);
    if (i < 0) i = 0;
    if (i > last) i = last;
    const long j = i + 1 > last ? last : i + 1;
    const float f = t - static_cast<float>(i);
    return (1.0f - f) * v[i] + f * v[j];
}

float YMavoStrand::lengthAtVertex(std::size_t i) const {
    const std::size_t n = numVertices();
    if (n == 0) return 0.0f;
    if (i >= n) i = n - 1;
    const Yvec3<float>* v = vertices();
    float sum = 0.0f;
    for (std::size_t k = 1; k <= i; ++k) sum += y_distance(v[k], v[k - 1]);
    return sum;
}

float YMavoStrand::length() const {
    const std::size_t n = numVertices();
    return n == 0 ? 0.0f : lengthAtVertex(n - 1);
}

bool YMavoStrand::isTooShort() const {
    return length() < 0.001f;
}

Yvec3<float> YMavoStrand::tangentAtVertex(std::size_t i, bool normalise) const {
    const std::size_t n = numVertices();
    const Yvec3<float>* v = vertices();
    const std::size_t prev = i == 0 ? 0 : i - 1;
    const std::size_t next = i + 1 < n ? i + 1 : i;
    const Yvec3<float> d = v[next] - v[prev];
    return normalise ? y_normalize(d) : d;
}

float YMavoStrand::widthAtVertex(std::size_t i, const float* width, const float* widthScale,
                                 const float* tipScale, const float* tipScaleOffset) const {
    const YMavoFur& f = fur();
    const float b = width ? *width : f.width();
    const float s = widthScale ? *widthScale : this->widthScale();
    const float tau = tipScale ? *tipScale : f.tipScale();
    const float o = tipScaleOffset ? *tipScaleOffset : f.tipScaleOffset();
    const std::size_t n = numVertices();
    float u = 0.0f;
    if (o < 1.0f && n > 1) {
        u = (static_cast<float>(i) / static_cast<float>(n - 1) - o) / (1.0f - o);
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    }
    return (u * tau + (1.0f - u)) * b * s;
}

std::size_t YMavoStrand::calculateFrameVectors(std::vector<Yvec3<float>>& xVectors,
                                               std::vector<Yvec3<float>>& tangents,
                                               const Yvec3<float>* rootX) const {
    const std::size_t n = numVertices();
    const Yvec3<float>* v = vertices();
    xVectors.resize(n);
    tangents.resize(n);
    if (n == 0) return 0;

    // Each run of coincident vertices takes the direction to the next distinct vertex.
    Yvec3<float> last(0.0f, 1.0f, 0.0f);
    std::size_t b = 0;
    while (b < n) {
        std::size_t i = b + 1;
        while (i < n && v[i] == v[b]) ++i;
        if (i < n) last = y_normalize(v[i] - v[b]);
        for (std::size_t k = b; k < i; ++k) tangents[k] = last;
        b = i;
    }

    xVectors[0] = rootX ? *rootX : calculateRootFrameXVectorFromSurfaceTextureUVs();
    for (std::size_t k = 1; k < n; ++k) {
        Yhmat3<float> r;
        r.r_rotate(tangents[k - 1], tangents[k]);
        xVectors[k] = y_normalize(xVectors[k - 1] * r);
    }
    return n;
}

Yhmat3<float> YMavoStrand::frameMatrix(const std::vector<Yvec3<float>>& xVectors,
                                       const std::vector<Yvec3<float>>& tangents, std::size_t i) const {
    const std::size_t n = numVertices();
    if (i > n - 1 || i >= xVectors.size() || i >= tangents.size()) {
        yMavoMsg << yMavoError << "YMavoStrand::frameMatrix() -- "
                 << "i_vertexIndex:" << i << " >= "
                 << "numVertices:" << n << std::endl;
        return Yhmat3<float>();
    }
    const Yvec3<float>& x = xVectors[i];
    const Yvec3<float>& y = tangents[i];
    return YMavoMath::coordinateSystemToTransformationMatrix(x, y, y_normalize(y_cross(x, y)), vertices()[i],
                                                             YMavoMath::RowMajor);
}

bool YMavoStrand::verify(unsigned char* bits, bool fix) {
    unsigned char found = 0;
    if (bits) *bits = 0;
    const std::size_t n = numVertices();
    Yvec3<float>* v = vertices();

    for (std::size_t k = 0; k < n && !(found & BadVertices); ++k) {
        for (int c = 0; c < 3; ++c) {
            if (v[k][c] - v[k][c] != 0.0f) {
                found |= BadVertices;
                break;
            }
        }
    }
    if (found && !bits) return false;

    const YMavoAffineMatrix<float>& m = rootSubdMatrix();
    for (int c = 0; c < 12; ++c) {
        const float x = m.data()[c];
        if (std::isnan(x) || std::fabs(x) > Ymath<float>::PMax) found |= BadFrame;
    }
    if (found && !bits) return false;

    if (!((found & BadFrame) && ((found & BadVertices) || n < 2))) {
        if (!(found & BadVertices)) {
            for (std::size_t k = 1; k < n; ++k) {
                if (!(v[k] == v[k - 1])) continue;
                if (fix) {
                    v[k] += 0.0001f * m.yAxis;
                } else {
                    found |= CollapsedVertices;
                    if (!bits) return false;
                }
            }
        }
        if (!(found & BadFrame)) {
            for (const Yvec3<float>* axis : {&m.xAxis, &m.yAxis, &m.zAxis})
                if (axis->length2() == 0.0f) found |= CollapsedFrame;
        }
    }
    if (bits) *bits = found;
    return found == 0;
}

std::string YMavoStrand::verifyPlacement(float tolerance, bool (*placementOk)[2], bool verbose,
                                         float* surfaceDistanceSq, float* frameDistanceSq) const {
    if (isSeparated()) return std::string();
    const Yvec3<float> root = vertices()[0];
    const Yvec3<float> surface = calculateSurfaceMatrix().translation;
    const Yvec3<float> frame = rootSubdMatrix().translation;
    const float dS = (root - surface).length2();
    const float dF = (root - frame).length2();
    if (surfaceDistanceSq) *surfaceDistanceSq = dS;
    if (frameDistanceSq) *frameDistanceSq = dF;
    const float t2 = tolerance * tolerance;
    const bool ok = dF <= t2 && dS <= t2;
    if (placementOk) {
        (*placementOk)[0] = dF <= t2;
        (*placementOk)[1] = dS <= t2;
    }
    if (ok && !verbose) return std::string();
    char line[512];
    std::snprintf(line, sizeof(line),
                  "%s strand %zu .. pos: root %f %f %f  =?=  surf %f %f %f  &  mat %f %f %f ... ",
                  ok ? "ok" : "misplaced", index(), root.x, root.y, root.z, surface.x, surface.y, surface.z,
                  frame.x, frame.y, frame.z);
    return line;
}

bool YMavoStrand::updateDistancesFromRoot() {
    const std::size_t n = numVertices();
    if (n == 0) return false;
    YMavoVertexBuffer::ColourAndDist* c = colours();
    if (n == 1) {
        c[0].dist = 0;
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) c[i].dist = YMavoStrandInternal::DistanceByte(i, n);
    return true;
}

unsigned char YMavoStrand::flags() const {
    return attributesOf(*m_furData).flagsAttr()->value(m_index);
}

namespace {

// Sets or clears `bit`; a change of the enabled state (root and mask) makes the fur's
// enabled-strand tree and strand box stale.
void setFlagBit(YMavoStrand& strand, unsigned char bit, bool on) {
    unsigned char& byte = strand.furData().attributes->flagsAttr()->value(strand.index());
    const bool wasEnabled = strand.isEnabled();
    byte = on ? static_cast<unsigned char>(byte | bit) : static_cast<unsigned char>(byte & ~bit);
    if (strand.isEnabled() != wasEnabled) {
        strand.fur().enabledStrandBVHIsDirty() = true;
        strand.fur().strandBoundingBoxIsDirty() = true;
    }
}

}  // namespace

void YMavoStrand::isRootEnabled(bool on) {
    setFlagBit(*this, RootEnabled, on);
}

void YMavoStrand::isMaskEnabled(bool on) {
    setFlagBit(*this, MaskEnabled, on);
}

void YMavoStrand::isSeparated(bool on) {
    unsigned char& byte = attributesOf(*m_furData).flagsAttr()->value(m_index);
    if (on) {
        byte |= Separated;
        return;
    }
    byte &= static_cast<unsigned char>(~Separated);
    reroot(RootOnly, nullptr);
}

void YMavoStrand::canDeform(bool on) {
    unsigned char& byte = attributesOf(*m_furData).flagsAttr()->value(m_index);
    byte = on ? static_cast<unsigned char>(byte | CanDeform) : static_cast<unsigned char>(byte & ~CanDeform);
}

float YMavoStrand::densityScale() const {
    return attributesOf(*m_furData).densityScaleAttr()->value(m_index).asFloat();
}

float YMavoStrand::widthScale() const {
    return attributesOf(*m_furData).widthScaleAttr()->value(m_index).asFloat();
}

YSubdF1Index YMavoStrand::rootSubdF1Index() const {
    return attributesOf(*m_furData).rootSubdF1IndexAttr()->value(m_index);
}

const Yvec2<float>& YMavoStrand::rootSubdF1Params() const {
    return attributesOf(*m_furData).rootSubdF1ParamsAttr()->value(m_index);
}

Yvec2<float>& YMavoStrand::rootSubdTextureUV() {
    return attributesOf(*m_furData).rootSubdTextureUVAttr()->value(m_index);
}

const Yvec2<float>& YMavoStrand::rootSubdTextureUV() const {
    return attributesOf(*m_furData).rootSubdTextureUVAttr()->value(m_index);
}

const YMavoAffineMatrix<float>& YMavoStrand::rootSubdMatrix() const {
    return attributesOf(*m_furData).rootSubdMatrixAttr()->value(m_index);
}
