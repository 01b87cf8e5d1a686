#pragma once
// A stand-in for the fur node's viewport drawer until the real one arrives: it draws no pixels. It keeps
// what the node's edit-batch reports ask of the drawer's strand buffers and the last draw the node asked
// for, so that the drawer that replaces it (and the tests meanwhile) see which strands and buffers are to
// be sent again and with which mode and matrices the strands were to be drawn.
#include <cstddef>
#include <vector>

class YMavoStrand;

class YmMinimalFurDrawer {
public:
    // The strands whose buffers are stale: a list, or the whole range up to `rangeEnd`.
    void setDirtyStrands(const YMavoStrand* const* strands, std::size_t count) {
        dirtyStrands.assign(strands, strands + count);
    }
    void setDirtyStrandsRange(std::size_t begin, std::size_t end) {
        dirtyStrands.clear();
        rangeBegin = begin;
        rangeEnd = end;
        wholeRange = true;
    }
    void indexBufferIsDirty() { indexDirty = true; }
    void setDirtyPositions() { positionsDirty = true; }
    void setDirtyColours() { coloursDirty = true; }
    void setDirtyStrandUVs() { uvsDirty = true; }
    void setDirtyRootExtensions() { rootExtensionsDirty = true; }
    void shadowsAreDirty(bool dirty) { shadowsDirty = dirty; }
    // What a draw would have sent; everything clean again.
    void clear() { *this = YmMinimalFurDrawer(); }
    // The strand buffers catch up with the groom: the dirty marks are consumed.
    void syncVBOs() {
        const std::size_t draws = strandDraws;
        const DrawCall last = lastDraw;
        clear();
        strandDraws = draws;
        lastDraw = last;
    }
    // The draw itself: no pixels, only what was asked for.
    struct DrawCall {
        int drawMode = -1;
        int interactionState = -1;
        float modelView[16] = {};
        bool highlighted = false;
        float highlightColour[4] = {};
    };
    void drawStrands(const DrawCall& call) {
        lastDraw = call;
        ++strandDraws;
    }
    DrawCall lastDraw;
    std::size_t strandDraws = 0;

    std::vector<const YMavoStrand*> dirtyStrands;
    std::size_t rangeBegin = 0, rangeEnd = 0;
    bool wholeRange = false;
    bool indexDirty = false, positionsDirty = false, coloursDirty = false, uvsDirty = false,
         rootExtensionsDirty = false, shadowsDirty = true;
};
