#pragma once
// A pointer shape a tool context shows in the views: one of the host's cursors or a bitmap of its own.
#include <maya/MApiNamespace.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCursor {
public:
    // Bits and mask are rows of width bits, each row padded to whole bytes.
    MCursor(short width, short height, short hotSpotX, short hotSpotY, unsigned char* bits, unsigned char* mask);
    MCursor(const MCursor& other);
    ~MCursor();
    MCursor& operator=(const MCursor&);
    bool operator==(const MCursor&) const;
    bool operator!=(const MCursor&) const;

    static const MCursor defaultCursor;
    static const MCursor crossHairCursor;
    static const MCursor doubleCrossHairCursor;
    static const MCursor editCursor;
    static const MCursor pencilCursor;
    static const MCursor handCursor;

private:
    explicit MCursor(int builtin);
    // Which host cursor, or -1 for a bitmap.
    int fBuiltin = 0;
    short fWidth = 0, fHeight = 0, fHotX = 0, fHotY = 0;
    std::vector<unsigned char> fBits, fMask;
};

OPENMAYA_NAMESPACE_CLOSE
