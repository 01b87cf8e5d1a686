#include "TreeTestSupport.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>

#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "mavotest/QuadGrid.h"

namespace treetest {

ErrorCapture::ErrorCapture() : m_old(yMavoError.streamBuffer) {
    yMavoError.streamBuffer = &m_text;
}

ErrorCapture::~ErrorCapture() {
    yMavoMsg.buffer(nullptr);
    yMavoError.streamBuffer = m_old;
}

std::string ErrorCapture::text() {
    yMavoMsg.flush();
    return m_text.str();
}

Threads::Threads(int count) : m_saved(omp_get_max_threads()) {
    omp_set_num_threads(count);
}

Threads::~Threads() {
    omp_set_num_threads(m_saved);
}

std::unique_ptr<YMavoFur> randomFur(std::size_t count, std::size_t n, unsigned seed, float extent, float step,
                                    double disabledFraction) {
    auto fur = std::make_unique<YMavoFur>(nullptr, n);
    fur->resetNumStrands(count);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    std::vector<V3> centres(32);
    std::vector<float> sizes(32);
    for (std::size_t b = 0; b < centres.size(); ++b) {
        centres[b] = V3(unit(rng) * extent, unit(rng) * extent, unit(rng) * extent);
        sizes[b] = extent * (0.005f + 0.03f * unit(rng));
    }
    Yvec3<float>* positions = fur->vertexBuffer().positions.data();
    std::vector<unsigned char>& flags = fur->attributes().flagsAttr()->values();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t b = rng() % centres.size();
        V3 p = centres[b] + sizes[b] * V3(spread(rng), spread(rng), spread(rng));
        const V3 direction(0.3f * spread(rng), 1.0f, 0.3f * spread(rng));
        for (std::size_t v = 0; v < n; ++v) {
            positions[k * n + v] = p;
            p += step * (direction + 0.2f * V3(spread(rng), spread(rng), spread(rng)));
        }
        unsigned char f = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
        if (unit(rng) < disabledFraction) f = rng() % 2 ? YMavoStrand::RootEnabled : YMavoStrand::MaskEnabled;
        flags[k] = f;
    }
    return fur;
}

void setStrand(YMavoFur& fur, std::size_t k, const std::vector<V3>& vertices) {
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t v = 0; v < n; ++v) fur.vertexBuffer().positions[k * n + v] = vertices[v];
}

std::unique_ptr<YMavoFur> furOf(const std::vector<std::vector<V3>>& strands) {
    auto fur = std::make_unique<YMavoFur>(nullptr, strands.empty() ? 2 : strands[0].size());
    fur->resetNumStrands(strands.size());
    for (std::size_t k = 0; k < strands.size(); ++k) {
        setStrand(*fur, k, strands[k]);
        fur->attributes().flagsAttr()->value(k) = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    }
    return fur;
}

std::vector<V3> randomPoints(std::size_t count, unsigned seed, float extent, float margin) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coordinate(-margin, extent + margin);
    std::vector<V3> points(count);
    for (V3& p : points) p = V3(coordinate(rng), coordinate(rng), coordinate(rng));
    return points;
}

std::vector<std::pair<std::uint32_t, float>> radiusSearch(const KdTree& kd, const V3& q, float radius) {
    std::vector<std::pair<std::uint32_t, float>> found;
    nanoflann::SearchParams params;
    params.sorted = false;
    kd.radiusSearch(q.data(), radius * radius, found, params);
    return found;
}

// A bumpy nx x nz grid of quads held relative to a far-away local origin.
void makeBumpyGrid(YMavoSubd& surface, unsigned nx, unsigned nz, const double* origin) {
    std::vector<double> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) {
            points.insert(points.end(),
                          {origin[0] + x, origin[1] + std::sin(0.7 * x) * std::cos(1.3 * z), origin[2] + z});
        }
    const mavotest::QuadGrid grid(nx, nz);
    ASSERT_TRUE(surface.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size()));
    surface.updateVertices(points.data(), 3, origin);
    surface.updateLimitVertices();
}

}  // namespace treetest
