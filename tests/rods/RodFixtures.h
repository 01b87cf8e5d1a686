#pragma once
// Small rods for the solver tests: random shapes, standard materials, frame access.
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "YElasticRods.h"
#include "YMavoMsg.h"

namespace rodtest {

using namespace YElasticRods;

inline Yvec3<double> tangentOf(const EulerAngles& a) {
    Yvec3<double> t, m1, m2;
    GetMaterialFrame(t, m1, m2, a);
    return t;
}

/// A material of SI values with every term of the energy in play.
inline RodProperties generalMaterial(double length = 0.3) {
    RodProperties p;
    p.mass = 0.02;
    p.length = length;
    p.bendStiffness11 = 2e-3;
    p.bendStiffness12 = 3e-4;
    p.bendStiffness22 = 1.2e-3;
    p.twistStiffness = 8e-4;
    p.naturalCurvature1 = 1.5;
    p.naturalCurvature2 = -0.7;
    p.naturalTwist = 0.9;
    p.rootFrame.angleZ = 0.2;
    p.rootFrame.angleY = -0.3;
    p.rootFrame.roll = 0.4;
    p.rootFrame.convention = 1;
    return p;
}

/// A rod that wanders away from its root frame by small random turns, each segment in the
/// convention its tangent asks for (the walk crosses between them); segment 0 is the root frame.
inline RodStateVars randomShape(int N, unsigned seed, const RodProperties& p, double spread = 0.35) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-spread, spread);
    RodStateVars s;
    s.segments.resize(std::size_t(N));
    s.segments[0] = p.rootFrame;
    Yvec3<double> t = tangentOf(p.rootFrame);
    double roll = p.rootFrame.roll;
    for (int i = 1; i < N; ++i) {
        // Turn the tangent a little and give the segment a roll of its own.
        Yvec3<double> n(t.x + d(rng), t.y + d(rng), t.z + d(rng));
        n = n / n.length();
        Yvec3<double> ref(0.3, 0.8, -0.5);
        EulerAngles e = GetEulerAngles(n, &ref);
        roll += d(rng);
        e.roll = roll;
        s.segments[std::size_t(i)] = e;
        t = n;
    }
    return s;
}

// Collects the debug-level text of the message stream while it lives.
class DebugCapture {
public:
    DebugCapture() : m_oldBuffer(yMavoDebug.streamBuffer), m_oldLevel(yMavoMsg.level()) {
        yMavoDebug.streamBuffer = &m_text;
        yMavoMsg.level(YMavoMsgDebug);
    }
    ~DebugCapture() {
        yMavoMsg.buffer(nullptr);
        yMavoDebug.streamBuffer = m_oldBuffer;
        yMavoMsg.level(m_oldLevel);
    }
    std::vector<std::string> lines() {
        yMavoMsg.flush();
        std::vector<std::string> out;
        std::istringstream in(m_text.str());
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

private:
    std::stringbuf m_text;
    std::streambuf* m_oldBuffer;
    YMavoMsgLevel m_oldLevel;
};

}  // namespace rodtest
