#pragma once
// A guide-curve deformer of the render archive, applied to the render fur at one motion sample.

#include <string>

#include "YMavoGuideCurveDeformer.h"

class YxMavoFur;

/// One deformer record loaded into the core deformer for the render fur's current pose; made,
/// used once and destroyed per motion sample.
class YxMavoGuideCurveDeformer {
public:
    YxMavoGuideCurveDeformer(YxMavoFur* fur, unsigned long index);
    /// Checks the record and loads the core deformer; true when loaded.
    bool initialize(YxMavoFur* fur, unsigned long index);
    /// Deforms the fur's strands once (nothing, with a message, when not loaded).
    bool deform();
    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
    std::string m_name;
    YMavoGuideCurveDeformer m_deformer;
};
