// The children of a curve's coil settings compound as a scene holds them, in records of a name
// selector, a kind and a value (any double: huge, negative or not a number). The layout check and the
// migration must end without a crash; an int setting gets an integral value inside the int range, a
// double setting its value as it was, and the names no longer used come back once each, in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "YCoilCurve.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

const char* const kOtherNames[] = {"Curliness", "", "seed", "NumSamples2"};

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    constexpr std::size_t kRecord = 2 + sizeof(double);
    std::vector<YCoilPropertyChild> children;
    std::vector<bool> numeric;
    for (std::size_t at = 0; at + kRecord <= size; at += kRecord) {
        YCoilPropertyChild c;
        const unsigned selector = data[at] % 16;
        c.name = selector < kCoilPropertyCount ? kCoilPropertyNames[selector]
                                               : kOtherNames[selector - kCoilPropertyCount];
        c.kind = YCoilPropertyChild::Kind(data[at + 1] % 3);
        c.hostType = data[at + 1];
        std::memcpy(&c.value, data + at + 2, sizeof(double));
        children.push_back(c);
        numeric.push_back((data[at + 1] & 0x80) == 0);
    }
    const bool current = yCoilPropertiesCurrent(children, numeric);
    if (current) check(children.size() == kCoilPropertyCount);

    const YCoilPropertyMigration m = yCoilMigrateProperties(children);
    bool migrated = false;
    for (std::size_t k = 0; k < kCoilPropertyCount; ++k) {
        if (!m.has[k]) continue;
        migrated = true;
        // The value of the last child of that name.
        double last = 0;
        bool found = false;
        for (const YCoilPropertyChild& c : children)
            if (c.name == kCoilPropertyNames[k]) {
                last = c.value;
                found = true;
            }
        check(found);
        if (yCoilPropertyIsInt(k)) {
            const double v = m.value[k];
            check(std::isfinite(v) && v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0);
            check(!std::isnan(last));
        } else {
            check(std::memcmp(&m.value[k], &last, sizeof(double)) == 0);
        }
    }
    for (std::size_t i = 0; i < m.leftovers.size(); ++i) {
        check(!m.leftovers[i].name.empty());
        check(i == 0 || m.leftovers[i - 1].name < m.leftovers[i].name);
        for (const char* name : kCoilPropertyNames) check(m.leftovers[i].name != name);
    }
    return migrated;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
