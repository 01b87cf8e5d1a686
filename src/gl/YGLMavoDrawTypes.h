#pragma once
// Small types the fur drawer shares with its callers and with the strand buffers.
#include <cstdint>

/// What drawStrands draws: 0 points, 1 wireframe, 2 shaded, 3 object selection, 4 plain (the caller's program).
enum YGLMavoDrawMode : std::int32_t {
    YGLMavoDrawPoints = 0,
    YGLMavoDrawWireframe = 1,
    YGLMavoDrawShaded = 2,
    YGLMavoDrawObjectSelect = 3,
    YGLMavoDrawPlain = 4,
};

/// 4 is idle; every other value is a camera move in progress (0 middle, 1 left, 2 right button).
enum YGLMavoInteractionState : std::int32_t {
    YGLMavoInteractionMiddle = 0,
    YGLMavoInteractionLeft = 1,
    YGLMavoInteractionRight = 2,
    YGLMavoInteractionOther = 3,
    YGLMavoInteractionIdle = 4,
};

/// Vertex-attribute locations of the strand program, in order colour, tangent, distance; -1 is "not fed".
struct YMavoAttributeLocData {
    std::int32_t colour = -1;
    std::int32_t tangent = -1;
    std::int32_t distance = -1;
};

/// A colour with opacity.
template <class T>
struct YMavoColour4 {
    T r = T(0), g = T(0), b = T(0), a = T(1);
};
