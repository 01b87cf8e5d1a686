#pragma once
#include <maya/MApiNamespace.h>
// The host's active selection list and the nodes taken out of the model.

namespace MayaInternal {
namespace Selection {

// The stored active list (deleted objects are dropped when it is read).
MSelectionList& active();
// Empties the active list and lets go of nodes kept outside the model (a new scene).
void reset();
// A node left the scene: its items leave the active list, which is announced when it changed.
void nodeRemoved();

}  // namespace Selection
}  // namespace MayaInternal
