#pragma once
// Manipulator colours as indices of the active colour table: main light blue, axes red, green and blue, the
// dragged handle yellow. Plug-in manipulators and the base manipulators of containers share them.
#include <maya/MColor.h>

#include "vp2/ColorPalette.h"

namespace MayaInternal {

constexpr short kManipMainColor = 18;
constexpr short kManipXColor = 13;
constexpr short kManipYColor = 14;
constexpr short kManipZColor = 6;
constexpr short kManipSelectedColor = 17;

inline bool manipColor(short index, MColor& color) {
    return index >= 0 && ColorPalette::color(ColorTableKind::Active, static_cast<unsigned int>(index), color);
}

}  // namespace MayaInternal
