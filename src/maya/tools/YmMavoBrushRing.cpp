#include "YmMavoBrushRing.h"

#include "YRampText.h"

#include <cstdio>

MStatus YmMavoBrushRing::setFallOffRamp(MString ramp) {
    m_fallOffRamp = ramp;
    updateRamp();
    return MS::kSuccess;
}

void YmMavoBrushRing::updateRamp() {
    YRampText::parse(m_fallOffRamp.asChar(), m_fallOffRamp.length(), m_fallOffSpline, "1,0,2,0,1,2");
}

float YmMavoBrushRing::strengthAt(float distance) const {
    const float e = distance - m_radius;
    if (e <= 0.0f) return m_opacity;
    if (m_fallOff <= 0.0f) return 0.0f;
    return m_opacity * m_fallOffSpline.getValue(e / m_fallOff);
}

std::string YmMavoBrushRing::radiusText() const {
    char text[64];
    std::snprintf(text, sizeof text, "Radius:%4.2f  FallOff:%4.2f", m_radius, m_fallOff);
    return text;
}
