// Skinning bindings buffers come from render archives and USD attributes. The first byte picks the
// reader (cage, curves, surface, or the strands information alone); the rest are its words. An
// accepted buffer must evaluate against a groom or be refused cleanly, and must write itself back
// into a buffer that reads again.

#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "FuzzSeeds.h"

namespace {

void BuildGroom(YMavoFur* f) {
    std::vector<std::uint32_t> counts, indices;
    std::vector<float> points;
    for (unsigned z = 0; z <= 4; ++z)
        for (unsigned x = 0; x <= 4; ++x) points.insert(points.end(), {float(x), 0.0f, float(z)});
    for (unsigned z = 0; z < 4; ++z)
        for (unsigned x = 0; x < 4; ++x) {
            const std::uint32_t a = z * 5 + x;
            counts.push_back(4);
            indices.insert(indices.end(), {a, a + 5, a + 6, a + 1});
        }
    f->subd().rebuildTopology(counts.data(), indices.data(), counts.size());
    f->subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    f->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    f->startUpdatingStrands();
    f->resetNumStrands(16);
    for (std::size_t s = 0; s < 16; ++s) {
        f->attributes().flagsAttr()->values()[s] = 3;
        for (std::size_t k = 0; k < 12; ++k)
            f->vertexBuffer().positions[s * 12 + k] =
                Yvec3<float>(0.5f + float(s % 4), 0.2f * float(k), 0.5f + float(s / 4));
    }
    f->stopUpdatingStrands(3);
}

// A small groom on a 4 x 4 grid whose strands the buffers may name; destroyed at exit.
YMavoFur& Groom() {
    static YMavoFur fur(nullptr, 12);
    static const bool built = (BuildGroom(&fur), true);
    (void)built;
    return fur;
}

std::unique_ptr<YMavoSkinning::ControllerInterface> Make(unsigned kind) {
    if (kind == 0)
        return std::unique_ptr<YMavoSkinning::ControllerInterface>(new YMavoSkinning::CageController);
    if (kind == 1)
        return std::unique_ptr<YMavoSkinning::ControllerInterface>(new YMavoSkinning::CurvesController);
    return std::unique_ptr<YMavoSkinning::ControllerInterface>(new YMavoSkinning::SurfaceController);
}

void setUp() {
    omp_set_num_threads(1);
    // Refusals are expected by the thousand: keep their messages off the output.
    yMavoMsg.level(YMavoMsgLevel(-1));
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return false;
    const unsigned kind = data[0] % 4;
    std::vector<std::uint32_t> words((size - 1) / 4);
    if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);
    std::unique_ptr<YMavoSkinning::ControllerInterface> ctrl = Make(kind == 3 ? 2 : kind);
    const std::uint32_t* cursor = words.data();
    if (kind == 3) {
        const bool read = ctrl->deserializeStrandsInfo(cursor, words.size());
        if (read && cursor > words.data() + words.size()) std::abort();
        return read;
    }
    if (!ctrl->deserializeBindings(cursor, words.size())) {
        if (cursor != words.data() || ctrl->isBound()) std::abort();
        return false;
    }
    if (cursor > words.data() + words.size() || !ctrl->isBound()) std::abort();
    YMavoFur& fur = Groom();
    const std::vector<Yvec3<float>> before(fur.vertexBuffer().positions.begin(),
                                           fur.vertexBuffer().positions.end());
    if (ctrl->updateBones(fur, 1.0f)) ctrl->applySkinning(fur);
    std::copy(before.begin(), before.end(), fur.vertexBuffer().positions.begin());
    // What was accepted writes itself back as a buffer of the announced size that reads again.
    std::vector<std::uint32_t> again(ctrl->serializedBindingsBufferSize());
    std::uint32_t* out = again.data();
    ctrl->serializeBindings(out);
    if (out != again.data() + again.size()) std::abort();
    std::unique_ptr<YMavoSkinning::ControllerInterface> copy = Make(kind);
    const std::uint32_t* in = again.data();
    if (!copy->deserializeBindings(in, again.size())) std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    fuzzseeds::checkAccepted(&readsIn, MAVO_FUZZ_SEEDS_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readsIn(data, size);
    return 0;
}
