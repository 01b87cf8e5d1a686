#pragma once

// Wires the levelled message stream's five markers to Maya's displays, and takes the wiring down.
// Both run on Maya's main thread; attaching twice or detaching twice does nothing.

/// Creates the five devices and buffers and installs each buffer into its level marker.
void yMavoAttachMessageRouting();
/// Removes the buffers from the markers and the stream, turns the tee off and frees them; a line
/// still waiting for its newline is dropped unshown.
void yMavoDetachMessageRouting();
