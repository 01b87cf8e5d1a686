// Feeds arbitrary bytes to the PDC reader: it must either refuse them with Yprop::Exception or hand
// back one particle object whose per-particle columns all hold the file's particle count.
#include <orvo/Yprop/Particles.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzQuiet.h"
#include "Yprop_general/PdcReader.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        std::unique_ptr<Yprop::ObjectVector> list = Yprop::PdcReader::read(in);
        auto* particles =
            list && list->size() == 1 ? dynamic_cast<Yprop::Particles*>((*list)[0].container) : nullptr;
        if (!particles || !particles->points()) __builtin_trap();
        const Yprop::Component& points = *particles->points();
        for (std::size_t i = 0; i < points.propertyCount(); ++i) {
            // Every value takes at least 4 bytes of the file, so no column can outgrow it.
            if (points.property(i)->size() != points.size() || points.size() > size / 4) __builtin_trap();
        }
        list->deleteContents();
    } catch (const Yprop::Exception&) {
        return false;
    }
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
