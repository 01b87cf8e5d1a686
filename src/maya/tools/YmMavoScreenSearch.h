#pragma once

// The tools' search of the strands drawn under a screen rectangle. The viewport's GL search can fail (a
// call the context refuses, a program it cannot build, a groom past what one dispatch takes); a tool then
// must not act on the empty list it leaves, as if nothing lay under the cursor.

#include <vector>

#include "YMavoSelectMode.h"

class YGLMavoFur;
class YMavoStrand;

/// The strands of `drawer` crossing the rectangle of `width` x `height` port pixels centred on (x, y), as
/// `YGLMavoFur::searchForSelectedStrandsIn2DScreenRectangle` finds them. False, with `strands` empty, when
/// the search could not run: the failure is then shown to the user as an error naming `tool`, which must
/// leave the groom, the selection and the undo queue as they were.
bool ymMavoStrandsInScreenRectangle(YGLMavoFur& drawer, float x, float y, float width, float height,
                                    std::vector<YMavoStrand*>& strands, YMavoSelectMode mode,
                                    const char* tool);
