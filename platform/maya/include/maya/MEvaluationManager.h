#pragma once
// State of the evaluation manager: whether the host is building its evaluation graph.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MEvaluationManager {
public:
    static bool graphConstructionActive();
    static bool evaluationInExecution() { return false; }
};

OPENMAYA_NAMESPACE_CLOSE
