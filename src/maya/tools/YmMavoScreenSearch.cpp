#include "YmMavoScreenSearch.h"

#include "YGLMavoFur.h"
#include "YMavoMsg.h"

bool ymMavoStrandsInScreenRectangle(YGLMavoFur& drawer, float x, float y, float width, float height,
                                    std::vector<YMavoStrand*>& strands, YMavoSelectMode mode,
                                    const char* tool) {
    if (drawer.searchForSelectedStrandsIn2DScreenRectangle(x, y, width, height, strands, mode)) return true;
    strands.clear();
    yMavoMsg << yMavoError << tool
             << ": the strands under the cursor could not be found (the viewport's strand search failed); "
                "nothing was changed"
             << std::endl;
    return false;
}
