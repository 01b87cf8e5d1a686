// 1,000,000 strands of 12 vertices: uploads after 1 %, 25 % and 100 % of the strands changed (the first
// two through the staged partial path), one unlit frame of line strips and of ribbons, and screen-rectangle
// searches. Baselines: one plain glBufferSubData of all positions, and the same search done on the CPU with
// GLM.
#include <benchmark/benchmark.h>
#include <mayasim/Viewport.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "YGLMavoFur.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoStrand.h"
#include "YMavoVertex.h"

namespace {

constexpr std::size_t kStrands = 1000000;
constexpr std::size_t kVertices = 12;
constexpr int kWidth = 1024, kHeight = 768;

class Owner : public YMavoFurOwner {
public:
    Yhmat3<float> modelView, projection;
    std::uint32_t port[4] = {0, 0, kWidth, kHeight};
    void ownerActivateUpdate(const YMavoStrand* const*, std::size_t, unsigned int) override {}
    void ownerUpdate() override {}
    const Yhmat3<float>* projectionMatrix() const override { return &projection; }
    const Yhmat3<float>* modelViewMatrix() const override { return &modelView; }
    const std::uint32_t* viewport() const override { return port; }
};

struct Scene {
    Owner owner;
    std::unique_ptr<YMavoFur> fur;
    std::unique_ptr<YGLMavoFur> drawer;
    glm::mat4 view, projection;
    bool ok = false;

    Scene() {
        if (!mayasim::makeGLContextCurrent(kWidth, kHeight)) return;
        fur = std::make_unique<YMavoFur>(&owner, kVertices);
        fur->reserveStrands(kStrands);
        fur->startUpdatingStrands();
        std::vector<YMavoVertex> vertices(kVertices);
        for (std::size_t k = 0; k < kStrands; ++k) {
            const float x = float(k % 1000) / 500.0f - 1.0f, z = float(k / 1000) / 500.0f - 1.0f;
            for (std::size_t j = 0; j < kVertices; ++j) {
                const float t = float(j) / float(kVertices - 1);
                vertices[j].position = Yvec3<float>(x + 0.05f * std::sin(4.0f * t + x * 9.0f), 0.6f * t, z);
                vertices[j].distanceFromRoot = static_cast<unsigned char>(255.0f * t);
                vertices[j].packedDirection = YMavoVertex::ZeroDirection;
                vertices[j].r = static_cast<unsigned char>(80 + 150 * t);
                vertices[j].g = 120;
                vertices[j].b = static_cast<unsigned char>(200 - 150 * t);
            }
            fur->addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(x, z), 0x3, 1.0f,
                           1.0f);
        }
        fur->stopUpdatingStrands(YMavoFur::StrandSetChanged);
        fur->width(0.002f);
        view = glm::lookAt(glm::vec3(0.0f, 1.5f, 2.5f), glm::vec3(0.0f, 0.2f, 0.0f), glm::vec3(0, 1, 0));
        projection = glm::perspective(glm::radians(45.0f), float(kWidth) / float(kHeight), 0.1f, 20.0f);
        std::memcpy(owner.modelView.m, glm::value_ptr(view), 64);
        std::memcpy(owner.projection.m, glm::value_ptr(projection), 64);
        drawer = std::make_unique<YGLMavoFur>(*fur);
        bool changed = false;
        drawer->strandsVBO().syncVBOs(changed);
        glFinish();
        ok = true;
    }
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_UploadChangedStrands(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL context");
    YGLMavoStrandsVBO& vbo = s.drawer->strandsVBO();
    const std::size_t changed = kStrands * std::size_t(state.range(0)) / 100;
    const std::size_t stride = kStrands / changed;
    std::vector<const YMavoStrand*> strands;
    for (std::size_t k = 0; k < kStrands && strands.size() < changed; k += stride) strands.push_back(s.fur->strand(k));
    for (auto _ : state) {
        if (changed == kStrands)
            vbo.setDirtyStrandsRange(0, kStrands);
        else
            vbo.setDirtyStrands(strands.data(), strands.size());
        vbo.setDirtyPositions();
        bool rebuilt = false;
        vbo.syncVBOs(rebuilt);
        glFinish();
    }
    state.counters["strands"] = double(changed);
}
BENCHMARK(BM_UploadChangedStrands)->Arg(1)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPositionUpload(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL context");
    const auto& positions = s.fur->vertexBuffer().positions;
    for (auto _ : state) {
        glBindBuffer(GL_ARRAY_BUFFER, s.drawer->strandsVBO().vertexBufferId());
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(12 * positions.size()), positions.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }
}
BENCHMARK(BM_PlainPositionUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL context");
    s.drawer->shouldDrawStrandWidth(state.range(0) != 0);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glm::value_ptr(s.projection));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(glm::value_ptr(s.view));
    glEnable(GL_DEPTH_TEST);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        s.drawer->drawStrands(YGLMavoDrawShaded, YGLMavoInteractionIdle, nullptr, nullptr);
        glPopAttrib();
        glFinish();
    }
    s.drawer->shouldDrawStrandWidth(false);
}
BENCHMARK(BM_DrawFrame)->ArgName("ribbons")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectRectangle(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL context");
    std::vector<YMavoStrand*> found;
    const float size = float(state.range(0));
    for (auto _ : state) {
        s.drawer->searchForSelectedStrandsIn2DScreenRectangle(kWidth * 0.5f, kHeight * 0.5f, size, size, found,
                                                              YMavoSelectAllStrands);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_SelectRectangle)->ArgName("pixels")->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same search on the CPU: GLM projects every vertex, the slab test clips every segment.
void BM_SelectRectangleCpuGlm(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no GL context");
    const glm::mat4 m = s.projection * s.view;
    const float r = float(state.range(0)) / float(kWidth), ry = float(state.range(0)) / float(kHeight);
    const glm::vec3 lo(-r, -ry, -1.0f), hi(r, ry, 1.0f);
    const auto& positions = s.fur->vertexBuffer().positions;
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::size_t k = 0; k < kStrands; ++k) {
            glm::vec3 a;
            for (std::size_t j = 0; j < kVertices; ++j) {
                const Yvec3<float>& p = positions[k * kVertices + j];
                const glm::vec4 h = m * glm::vec4(p.x, p.y, p.z, 1.0f);
                const glm::vec3 b = h.w > 0.0f ? glm::vec3(h) / h.w : glm::vec3(0.0f, 0.0f, -3.4e38f);
                if (j > 0) {
                    const glm::vec3 inv = 1.0f / (b - a);
                    const glm::vec3 t0 = (lo - a) * inv, t1 = (hi - a) * inv;
                    const glm::vec3 tl = glm::min(t0, t1), th = glm::max(t0, t1);
                    const float tmin = std::max(0.0f, std::max(tl.x, std::max(tl.y, tl.z)));
                    const float tmax = std::min(1.0f, std::min(th.x, std::min(th.y, th.z)));
                    if (tmin < tmax) {
                        ++found;
                        break;
                    }
                }
                a = b;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_SelectRectangleCpuGlm)->ArgName("pixels")->Arg(50)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
