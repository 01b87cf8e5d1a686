#pragma once
// Test control of the Maya host layer: the evaluation manager's graph construction.
namespace mayasim {

// Builds the evaluation graph as the evaluation manager does after the scene changed: every plug-in
// node's setDependentsDirty is asked about each of its attributes' plugs while
// MEvaluationManager::graphConstructionActive answers true; nothing is marked dirty.
void constructEvaluationGraph();

}  // namespace mayasim
