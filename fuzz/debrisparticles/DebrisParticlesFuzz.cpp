// Feeds arbitrary bytes to the debris particle reader: a PDC stream when they start with "PDC ",
// else a PDB stream. The particle readers may refuse them; whatever they accept must become
// instances on the fur's strands only, each shaped rigidly, without reading past any column.
#include <orvo/Yprop/Particles.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoDebris.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "Yprop_general/Reader.h"
#include "FuzzSeeds.h"

namespace {

constexpr std::size_t Strands = 6;

// The groom lives until the program ends: the leak check at exit must see its strands freed, which
// the fur's memory-mapped strand list would hide from it.
struct Groom {
    YMavoFur fur{nullptr, 5};
    Groom();
};

YMavoFur& fur() {
    static Groom groom;
    return groom.fur;
}

Groom::Groom() {
    YMavoFur* made = &fur;
    const std::uint32_t counts[] = {4}, indices[] = {0, 1, 3, 2};
    const float points[] = {0, 0, 0, 4, 0, 0, 0, 0, 4, 4, 0, 4};
    made->subd().rebuildTopology(counts, indices, 1);
    made->subd().updateVertices(points, 3, static_cast<const float*>(nullptr));
    made->subd().updateLimitVertices();
    made->setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    made->startUpdatingStrands();
    for (std::size_t s = 0; s < Strands; ++s) {
        std::vector<YMavoVertex> v(5);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].position = Yvec3<float>(0.5f + 0.5f * float(s), 0.2f * float(i), 1.0f + 0.1f * float(i * s));
            v[i].distanceFromRoot = 0;
            v[i].packedDirection = YMavoVertex::ZeroDirection;
            v[i].r = v[i].g = v[i].b = 0;
        }
        made->addStrand(v, YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled, 1.0f, 1.0f);
    }
    made->stopUpdatingStrands(0x3);
    YMavoDebris* debris = made->createDebris();
    debris->seed() = 5;
    debris->editPrototypeSubdKits().push_back(new YMavoDebrisSubdKit("k"));
    // Messages of refused channels and columns would flood the fuzzer's output.
    yMavoMsg.level(YMavoMsgLevel(0));
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    YMavoFur& f = fur();
    YMavoDebris& debris = **f.debris().begin();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool pdc = size >= 4 && std::memcmp(data, "PDC ", 4) == 0;
    std::unique_ptr<Yprop::ObjectVector> list;
    try {
        list = Yprop::Reader::read(in, pdc ? Yprop::Reader::PDC : Yprop::Reader::PDB);
    } catch (const std::exception&) {
        return false;
    }
    auto* particles =
        list && list->size() == 1 ? dynamic_cast<Yprop::Particles*>((*list)[0].container) : nullptr;
    if (!particles) __builtin_trap();
    static const std::set<std::string> channels = {"id",       "kind",     "offset",
                                                   "position", "strandID", "tPosition"};
    debris.readInstancesFromParticles(*particles, "fuzz", &channels);
    for (const auto& [strand, instances] : debris.debrisInstanceMap()) {
        if (strand < 0 || static_cast<std::size_t>(strand) >= Strands) __builtin_trap();
        for (const YMavoDebrisInstance& d : instances) {
            if (d.strand() != f.strand(static_cast<std::size_t>(strand)) ||
                d.deformationStyle() != YMavoDebrisRigid)
                __builtin_trap();
        }
    }
    const bool placed = !debris.debrisInstanceMap().empty();
    debris.clearDebrisInstances();
    list->deleteContents();
    return placed;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
