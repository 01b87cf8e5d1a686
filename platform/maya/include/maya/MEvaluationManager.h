#pragma once
// State of the parallel evaluation manager; the host evaluates through the dependency graph only.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MEvaluationManager {
public:
    static bool graphConstructionActive() { return false; }
    static bool evaluationInExecution() { return false; }
};

OPENMAYA_NAMESPACE_CLOSE
