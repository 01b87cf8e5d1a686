// Outside bytes through YMavoStrandAttributes::deserialize, the reader of the serialised attributes
// that render archives carry: nothing may crash or read out of bounds; a refused input leaves the
// table exactly as it was; an accepted one leaves every attribute consistent, serialises again
// and reads back whole, and survives interpolation, paint exchange and primvar export.
//
// Input: see StrandAttrsFuzzInput.h. Seeds come from the serializer (strandattrs_seeds), each a table
// the target must take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AttrTestUtil.h"
#include "FuzzQuiet.h"
#include "StrandAttrsFuzzInput.h"
#include "YMavoPrimVar.h"
#include "YMavoStrandAttributes.h"
#include "FuzzSeeds.h"

namespace {

using Attrs = YMavoStrandAttributes;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A groom table with a few attributes of its own, so that entries meet existing names and types.
void prepare(Attrs& t) {
    t.updateNumStrands(3, false);
    auto* a = t.createAttribute<float>("A", 2, 1.0f);
    a->setFlags(Attrs::Serialize);
    a->updateNumStrands(3);
    auto* c = t.createAttribute<int>("clumpIds", 1, -1);
    c->setFlags(Attrs::Serialize | Attrs::GroomFile);
    c->updateNumStrands(3);
}

void exercise(Attrs& t) {
    std::vector<unsigned char> exchange;
    YMavoPrimVar::PerStrandPrimVars primVars;
    for (auto* a : t.attributes()) {
        const unsigned long n = a->numStrands();
        const unsigned long e = Attrs::ElementSize(a->typeId());
        check(a->streamedDataByteSize() == (a->dim() == 0 ? e : (n * a->dim() + 1) * e));
        if (n > 0) {
            const unsigned long indices[] = {0, n - 1};
            const float weights[] = {0.5f, 0.75f};
            a->interpolateValues(2, indices, weights, n / 2);
        }
        exchange.assign(n * a->dim() * sizeof(Yvec3<double>) + 1, 0);
        if (a->exportPaintValues(exchange.data(), n, nullptr))
            check(a->importPaintValues(exchange.data(), nullptr));
        a->setFlags(a->flags() | Attrs::Renderable);
        check(a->exportAsPrimVar(primVars) == (a->typeId() <= 14));
    }
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* bytes, std::size_t size) {
    fuzzquiet::once();
    const strandattrsfuzz::Input in = strandattrsfuzz::decode(bytes, size);
    Attrs t;
    prepare(t);
    const std::string before = attrtest::tableImage(t);
    if (!t.deserialize(in.names.data(), in.typeWords.data(), in.data, in.names.size(), in.dataBytes)) {
        check(attrtest::tableImage(t) == before);
        return false;
    }
    const attrtest::Serialized first = attrtest::serializeTable(t);
    Attrs copy;
    prepare(copy);
    check(attrtest::deserializeInto(copy, first));
    // Every serialised attribute arrives whole (the copy may serialise others of its own).
    for (const std::string& name : first.names) {
        const auto* a = t.findAttribute(name.c_str());
        const auto* b = copy.findAttribute(name.c_str());
        check(a && b && attrtest::attributeImage(*a) == attrtest::attributeImage(*b));
    }
    exercise(t);
    return !in.names.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
