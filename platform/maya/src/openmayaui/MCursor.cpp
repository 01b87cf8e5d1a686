/*
 * A cursor is a value: either a built-in number or its own copy of a bitmap and mask, with -1 as
 * the number marking a bitmap.
 */
#include <maya/MCursor.h>

#include <cstddef>

const MCursor MCursor::defaultCursor(0);
const MCursor MCursor::crossHairCursor(1);
const MCursor MCursor::doubleCrossHairCursor(2);
const MCursor MCursor::editCursor(3);
const MCursor MCursor::pencilCursor(4);
const MCursor MCursor::handCursor(5);

MCursor::MCursor(int builtin) : fBuiltin(builtin) {}

MCursor::MCursor(short width, short height, short hotSpotX, short hotSpotY, unsigned char* bits,
                 unsigned char* mask)
    : fBuiltin(-1), fWidth(width), fHeight(height), fHotX(hotSpotX), fHotY(hotSpotY) {
    // A bitmap without size or data keeps no bytes; the copy never reads past the rows given.
    if (width <= 0 || height <= 0) {
        fWidth = fHeight = 0;
        return;
    }
    // Rows are padded to whole bytes: 9 by 3 pixels take (9 + 7) / 8 = 2 bytes a row, 6 in all.
    // Both arrays must hold that many.
    const std::size_t bytes = std::size_t((width + 7) / 8) * std::size_t(height);
    if (bits) fBits.assign(bits, bits + bytes);
    if (mask) fMask.assign(mask, mask + bytes);
}

MCursor::MCursor(const MCursor& other) = default;

MCursor::~MCursor() = default;

MCursor& MCursor::operator=(const MCursor&) = default;

// Bitmaps are compared by content, so cursors built from different buffers with equal bytes are
// equal.
bool MCursor::operator==(const MCursor& o) const {
    return fBuiltin == o.fBuiltin && fWidth == o.fWidth && fHeight == o.fHeight && fHotX == o.fHotX &&
           fHotY == o.fHotY && fBits == o.fBits && fMask == o.fMask;
}

bool MCursor::operator!=(const MCursor& o) const {
    return !(*this == o);
}
