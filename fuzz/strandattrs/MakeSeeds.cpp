// Writes the seed inputs of fuzz_strandattrs from tables serialised by YMavoStrandAttributes:
//   strandattrs_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AttrTestUtil.h"
#include "StrandAttrsFuzzInput.h"
#include "YMavoStrandAttributes.h"

namespace {

using Attrs = YMavoStrandAttributes;

// The tables written are ones the fuzz target must take: each is named "accept.<name>".
bool writeSeed(const std::string& folder, const char* name, const Attrs& t) {
    const attrtest::Serialized s = attrtest::serializeTable(t);
    // The input's entry count is taken modulo 9: a longer table would read as another input.
    if (s.names.size() > 8) {
        std::fprintf(stderr, "%s: %zu entries, more than the fuzz input carries\n", name, s.names.size());
        return false;
    }
    std::ofstream out(folder + "/accept." + name, std::ios::binary);
    out << strandattrsfuzz::encode(s.names, s.typeWords, s.data.data(), s.data.size());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    Attrs fresh;  // Flexibility and Wetness without strands
    ok &= writeSeed(folder, "new-table", fresh);

    Attrs groom;
    groom.updateNumStrands(4, false);
    groom.flagsAttr()->setFlags(groom.flagsAttr()->flags() | Attrs::Serialize);
    groom.densityScaleAttr()->setFlags(groom.densityScaleAttr()->flags() | Attrs::Serialize);
    groom.rootSubdMatrixAttr()->setFlags(Attrs::Serialize);
    for (int s = 0; s < 4; ++s) {
        groom.flagsAttr()->value(s) = static_cast<unsigned char>(0x13 + s);
        groom.wetnessAttr()->value(s) = YFraction1(static_cast<std::uint8_t>(60 * s));
    }
    auto* clump = groom.createAttribute<int>("clumpIds", 1, -1);
    clump->setFlags(Attrs::Serialize | Attrs::GroomFile);
    clump->updateNumStrands(4);
    clump->value(2) = 7;
    ok &= writeSeed(folder, "groom-builtins", groom);

    // One attribute of every creatable type, dimensions 0 to 3, over three strands (the even ids in
    // two tables, so that each fits the input beside the built-in attributes).
    for (unsigned int from : {0u, 8u}) {
        Attrs types;
        for (unsigned int id = from; id < from + 8 && id < 15; id += 2) {
            const std::string name = "t" + std::to_string(id);
            auto* a = types.createAttributeFromTypeId(name.c_str(), id % 4, id);
            a->setFlags(Attrs::Serialize | Attrs::Interpolated);
            a->updateNumStrands(3);
        }
        ok &= writeSeed(folder, from == 0 ? "types-even" : "types-even-high", types);
    }
    for (unsigned int from : {1u, 9u}) {
        Attrs odd;
        for (unsigned int id = from; id < from + 8 && id < 15; id += 2) {
            const std::string name = "t" + std::to_string(id);
            auto* a = odd.createAttributeFromTypeId(name.c_str(), (id + 1) % 4, id);
            a->setFlags(Attrs::Serialize);
            a->updateNumStrands(2);
        }
        ok &= writeSeed(folder, from == 1 ? "types-odd" : "types-odd-high", odd);
    }
    return ok ? 0 : 1;
}
