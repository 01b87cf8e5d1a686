#pragma once
// Which camera move the user is making in a view, read from the view's X pointer: the strands are drawn
// more cheaply while the camera moves.
#include <maya/M3dView.h>

#include "YGLMavoDrawTypes.h"

// Alt with the left button tumbles (1), with the middle button tracks (0), with the right button dollies
// (2), checked in that order; anything else is idle (4). `mask` holds X's key and button bits.
YGLMavoInteractionState ymMavoInteractionStateFromPointerMask(unsigned int mask);

// The state of the pointer of the view's display over its window. A display or window the view cannot
// give is reported as a Maya API error and the view counts as idle.
YGLMavoInteractionState ymMavoViewInteractionState(M3dView& view);
