#pragma once
// The interface's colour tables: the dormant table is the index palette that drawing overrides and object
// colours name (colorIndex), the active table the one active objects are drawn from.
#include <maya/MColor.h>

#include <cstddef>

namespace MayaInternal {

enum class ColorTableKind { Active, Dormant, Template, Background };

struct ColorPalette {
    static constexpr unsigned int kIndexColors = 32;
    // The colour at `index` of a table; false for an index the table lacks.
    static bool color(ColorTableKind table, unsigned int index, MColor& out);
    static unsigned int count(ColorTableKind table);
    // Colours of display states without a palette index of their own.
    static MColor lead();
    static MColor active();
    static MColor dormantWire();
    static MColor templated();
    static MColor activeTemplate();
    static MColor activeAffected();
    static MColor hilite();
};

}  // namespace MayaInternal
