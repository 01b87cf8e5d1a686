#include "FurTestSupport.h"

#include <cmath>

#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "mavotest/QuadGrid.h"

namespace furtest {

MessageCapture::MessageCapture() : m_oldError(yMavoError.streamBuffer), m_oldWarn(yMavoWarn.streamBuffer) {
    yMavoError.streamBuffer = &m_error;
    yMavoWarn.streamBuffer = &m_warn;
}

MessageCapture::~MessageCapture() {
    yMavoMsg.buffer(nullptr);
    yMavoError.streamBuffer = m_oldError;
    yMavoWarn.streamBuffer = m_oldWarn;
}

std::string MessageCapture::errors() {
    yMavoMsg.flush();
    return m_error.str();
}

std::string MessageCapture::warnings() {
    yMavoMsg.flush();
    return m_warn.str();
}

void RecordingOwner::ownerActivateUpdate(const YMavoStrand* const* strands, std::size_t count,
                                         unsigned int flags) {
    OwnerCall call;
    call.strands.assign(strands, strands + count);
    call.flags = flags;
    call.strandBoxStale = fur && fur->strandBoundingBoxIsDirty();
    call.rootTreeStale = fur && fur->strandRootBVHIsDirty();
    call.enabledTreeStale = fur && fur->enabledStrandBVHIsDirty();
    call.changedSinceDraw = fur && fur->strandsChangedSinceDraw();
    calls.push_back(call);
}

namespace {

void buildSurface(YMavoSubd& surface, const std::vector<std::uint32_t>& counts,
                  const std::vector<std::uint32_t>& indices, const std::vector<float>& points,
                  const std::vector<float>& u, const std::vector<float>& v) {
    surface.rebuildTopology(counts.data(), indices.data(), counts.size());
    surface.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    surface.updateLimitVertices();
    surface.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
}

}  // namespace

void makeGrid(YMavoSubd& surface, unsigned nx, unsigned nz, float height) {
    std::vector<float> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) points.insert(points.end(), {float(x), height, float(z)});
    const mavotest::QuadGrid grid(nx, nz);
    buildSurface(surface, grid.counts, grid.indices, points, grid.u, grid.v);
}

void makeTorus(YMavoSubd& surface, unsigned nu, unsigned nv) {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> points, u, v;
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            const double a = 2 * pi * i / nu, b = 2 * pi * j / nv;
            const double r = 1.0 + 0.1 * std::sin(3 * a + b);
            points.insert(points.end(), {float((3 + r * std::cos(b)) * std::cos(a)),
                                         float((3 + r * std::cos(b)) * std::sin(a)), float(r * std::sin(b))});
            u.push_back(float(i) / float(nu));
            v.push_back(float(j) / float(nv));
        }
    auto at = [&](unsigned i, unsigned j) { return (i % nu) * nv + j % nv; };
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            counts.push_back(4);
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    buildSurface(surface, counts, indices, points, u, v);
}

void setGrid(YMavoFur& fur, unsigned nx, unsigned nz) {
    makeGrid(fur.subd(), nx, nz, 0.0f);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
}

void grow(YMavoFur& fur, std::size_t count) {
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(count, nullptr);
    fur.stopUpdatingStrands(0x3);
}

std::vector<YMavoVertex> line(std::size_t n, const Yvec3<float>& root, const Yvec3<float>& step) {
    std::vector<YMavoVertex> vertices(n);
    for (std::size_t i = 0; i < n; ++i) {
        vertices[i].position = root + static_cast<float>(i) * step;
        vertices[i].distanceFromRoot = 0;
        vertices[i].packedDirection = YMavoVertex::ZeroDirection;
        vertices[i].r = static_cast<unsigned char>(i);
        vertices[i].g = static_cast<unsigned char>(2 * i);
        vertices[i].b = static_cast<unsigned char>(3 * i);
    }
    return vertices;
}

}  // namespace furtest
