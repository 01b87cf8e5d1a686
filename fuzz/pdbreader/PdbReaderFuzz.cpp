// Feeds arbitrary bytes to the PDB reader: it must either refuse them with Yprop::Exception or hand
// back one particle object whose columns all hold the file's particle count.
#include <orvo/Yprop/Particles.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzQuiet.h"
#include "Yprop_general/PdbReader.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        std::unique_ptr<Yprop::ObjectVector> list = Yprop::PdbReader::read(in);
        auto* particles =
            list && list->size() == 1 ? dynamic_cast<Yprop::Particles*>((*list)[0].container) : nullptr;
        if (!particles || !particles->points() || particles->objectName() != "pdb") __builtin_trap();
        const Yprop::Component& points = *particles->points();
        for (std::size_t i = 0; i < points.propertyCount(); ++i) {
            const Yprop::Property& column = *points.property(i);
            // The values were read straight from the file, so they cannot outgrow it.
            if (column.size() != points.size() || column.size() * column.elementSize() > size)
                __builtin_trap();
        }
        list->deleteContents();
    } catch (const Yprop::Exception&) {
        return false;
    }
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
