#include "YMavoGroomDispatch.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#include "YMavoFur.h"
#include "YMavoGroomFileFormat24.h"
#include "YMavoGroomFileFormatLegacy.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

namespace YMavoFilesInternal {

namespace {

using Writer = int (*)(gzFile&, YMavoFur&);
using Reader = int (*)(YMavoGzInput&, YMavoFur&, bool);

template <int... V>
struct LegacyTable {
    static constexpr Writer writers[] = {&YMavoGroomFileFormatLegacy<V>::write...};
    static constexpr Reader readers[] = {&YMavoGroomFileFormatLegacy<V>::read...};
};
using Legacy = LegacyTable<3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23>;

}  // namespace

bool writeGroomBody(long version, gzFile& stream, YMavoFur& fur, int& status) {
    if (version == 24) {
        status = YMavoGroomFileFormat24::write(stream, fur);
        return true;
    }
    if (version < 3 || version > 23) return false;
    status = Legacy::writers[version - 3](stream, fur);
    return true;
}

bool readGroomBody(long version, gzFile& stream, YMavoFur& fur, float vertexRatio, int& status) {
    YMavoGzInput input(stream);
    return readGroomBody(version, input, fur, vertexRatio, status);
}

bool readGroomBody(long version, YMavoGzInput& stream, YMavoFur& fur, float vertexRatio, int& status) {
    if (version == 24) {
        status = YMavoGroomFileFormat24::read(stream, fur, vertexRatio);
        return true;
    }
    if (version < 3 || version > 23) return false;
    status = Legacy::readers[version - 3](stream, fur, false);
    return true;
}

namespace {

// Converts to the fur's interpolation mode type: 2, the pass that reshapes targets from their
// neighbours without touching which strands are shown.
struct ReshapePass {
    template <class Mode,
              class = std::enable_if_t<std::is_enum<Mode>::value || std::is_integral<Mode>::value>>
    operator Mode() const {
        return static_cast<Mode>(2);
    }
};

// The fur's strand interpolation, where the fur offers it.
template <class Fur>
auto interpolate(Fur& fur, std::vector<YMavoStrand*>& strands, int)
    -> decltype(fur.interpolateStrands(strands, ReshapePass()), void()) {
    fur.interpolateStrands(strands, ReshapePass());
}
template <class Fur>
void interpolate(Fur&, std::vector<YMavoStrand*>&, long) {}

}  // namespace

void reshapeFromNeighbours(YMavoFur& fur, std::vector<YMavoStrand*>& strands) {
    // Old files keep bit 0x80 of a strand's flags, which the interpolation takes for its target
    // mark: set those aside so that every strand not listed is a neighbour, and the stored bits
    // come back afterwards, targets' included.
    std::vector<unsigned char>& flags = fur.attributes().flagsAttr()->values();
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (!(flags[i] & YMavoStrand::InterpolationTarget)) continue;
        marked.push_back(i);
        flags[i] &= static_cast<unsigned char>(~YMavoStrand::InterpolationTarget);
    }
    interpolate(fur, strands, 0);
    for (std::size_t i : marked) flags[i] |= YMavoStrand::InterpolationTarget;
}

}  // namespace YMavoFilesInternal
