#include "core/StandardBraidLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/BraidRandom.h"

namespace orvo::trelix {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.283185307179586;

// Where `turns` (a count of knots, or of half turns, along the braid) lies: the index of the one it lies in,
// which only tells one from the next and seeds its draws, and how far into it. Knots far smaller than the
// braid is long (a braid radius near 0 scales the knot size with it, down to none a double holds) put the
// count past what 64 bits hold, where a double holds no fraction either: such samples all lie at the
// start of one last knot.
// Below this, a braid radius counts as none (its knots' lengths times each other would fall out of the
// doubles).
constexpr double kLeastBraidRadius = 1e-140;

struct Turn {
    std::int64_t index;
    double fraction;
};
Turn turnOf(double turns) {
    constexpr double kLast = 4611686018427387904.0;  // 2^62
    if (std::isnan(turns)) return {0, 0.0};
    if (turns >= kLast) return {std::int64_t(1) << 62, 0.0};
    if (turns <= -kLast) return {-(std::int64_t(1) << 62), 0.0};
    const double whole = std::trunc(turns);
    return {static_cast<std::int64_t>(whole), turns - whole};
}

double clampUpperFirst(double v, double lo, double hi) {
    if (!(v <= hi)) return hi;
    return v < lo ? lo : v;
}

inline void cross(double o[3], const double a[3], const double b[3]) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}
inline double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
}  // namespace

struct StandardBraidLayoutNode::Internals : StandardBraidLayoutParameters {
    std::vector<std::pair<double, double>> normalDeviation;
    std::size_t deviationHint = 0;
    double angleStep = 0, thicknessAmplitude = 0, strandScale = 0, orbitRadius = 0, knotPeriod = 1;
    std::uint64_t childSeedState = 0, parentSeedState = 0;

    /// Unit tangent of a strand at phase phi in the parent's frame, taken as orthonormal.
    void analyticTangent(double t[3], double phi) const {
        const int n = NumStrands;
        const double e = orbitRadius;
        t[0] = knotPeriod;
        t[1] = e * std::cos(phi);
        t[2] = e * thicknessAmplitude * (n - 1) * std::cos((n - 1) * (kPi / 2 + phi));
        const double l = std::sqrt(dot(t, t));
        for (int k = 0; k < 3; ++k) t[k] /= l;
    }
    void referenceAxis(double s1[3], double phi) const {
        const double e = orbitRadius, P = knotPeriod, c = std::cos(phi);
        const double l = std::sqrt(P * P + e * e * c * c);
        s1[0] = -e * c / l;
        s1[1] = P / l;
        s1[2] = 0.0;
    }

    void derive() {
        const int n = NumStrands;
        angleStep = kTwoPi / n;
        // Parameters are copied unclamped; a single strand has no weave to thicken.
        thicknessAmplitude = n > 1 ? 2.0 * BraidThickness / (n - 1) : 0.0;
        const double q = StrandsRadius / n;
        // A radius whose knot lengths no double squares (the frames square them) lays the strands as a
        // radius of 0 does, on the parent: they lie within that radius of it all the same.
        const double radius = BraidRadius < kLeastBraidRadius ? 0.0 : BraidRadius;
        orbitRadius = radius / (q + 1);
        strandScale = q * orbitRadius;
        knotPeriod = (KnotSize == 0.0 || radius == 0.0) ? 1.0 : KnotSize * radius;
        buildDeviationTable();
    }

    /// Where strand 0 crosses another strand (their offsets across the parent normal meet), the
    /// section turn that lays strand 0's short axis towards it.
    void buildDeviationTable() {
        const int n = NumStrands;
        const double e = orbitRadius;
        normalDeviation.clear();
        normalDeviation.reserve(n > 0 ? 2 * n - 1 : 0);
        auto d = [&](int k, double phi) { return e * std::sin(k * angleStep + phi) - e * std::sin(phi); };
        const double step = kTwoPi / 1024;
        for (int i = 0; i < 1024; ++i) {
            const double phi = i * step, prev = i > 0 ? (i - 1) * step : kTwoPi - step;
            for (int k = 1; k < n; ++k) {
                const double di = d(k, phi), dp = d(k, prev);
                if ((di > 0) == (dp > 0)) continue;
                const double phic = phi + di / (dp - di) * step;
                double t0[3], tk[3], s1[3], s2[3], c[3];
                analyticTangent(t0, phic);
                analyticTangent(tk, phic + k * angleStep);
                referenceAxis(s1, phic);
                cross(s2, t0, s1);
                cross(c, t0, tk);
                const double x = dot(c, s2), y = dot(c, s1);
                normalDeviation.emplace_back(phic, x < 0 ? std::atan2(y, -x) : std::atan2(-y, x));
                break;
            }
        }
        if (!normalDeviation.empty())
            normalDeviation.emplace_back(normalDeviation.front().first + kTwoPi, normalDeviation.front().second);
        deviationHint = 0;
    }

    double deviation(double theta) {
        const auto& tab = normalDeviation;
        if (tab.size() < 2) return 0.0;
        double g = theta - kTwoPi * std::floor(theta / kTwoPi);
        g = std::min(kTwoPi, std::max(0.0, g));
        if (!(g > tab[0].first)) return tab[0].second;  // the pair (last, first): both the first crossing's
        std::size_t h = deviationHint;
        if (h == 0 || h >= tab.size() || !(g > tab[h - 1].first)) h = 1;
        while (h + 1 < tab.size() && g > tab[h].first) ++h;
        deviationHint = h;
        if (g > tab[h].first) return tab[h].second;
        const double s = (g - tab[h - 1].first) / (tab[h].first - tab[h - 1].first);
        const double S = s * s * s * (s * (6 * s - 15) + 10);
        return (1 - S) * tab[h - 1].second + S * tab[h].second;
    }

    double knotJitter(std::int64_t E) const {
        double J = LcgGauss(LcgAdvance(parentSeedState, static_cast<std::uint64_t>(E)), 1, 2, 3) * KnotHeterogeneity;
        if (std::fabs(J) > 0.5) {
            // Fold the tails back into [-0.5, 0.5], keeping the draw's rank.
            const double z = J / KnotHeterogeneity;
            const double Phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
            const double den = 1.0 - std::erf(0.5 / (KnotHeterogeneity * std::sqrt(2.0)));
            J = z < 0 ? -Phi / den : (1.0 - Phi) / den;
        }
        return J;
    }

    void updateStrand(Strand& child, const Strand& parent, unsigned long i) {
        const std::uint32_t N = parent.numSamples;
        child.setNumSamples(N);
        if (N == 0) return;
        parentSeedState = parent.seed;
        childSeedState = LcgAdvance(parentSeedState, (static_cast<std::uint64_t>(i) + 1) * 65536);
        child.seed = static_cast<std::uint32_t>(childSeedState);
        const int n = NumStrands;
        const double e = orbitRadius, P = knotPeriod, A = thicknessAmplitude;
        const double* pp = parent.params();
        double* theta = child.params();
        // Phases from the knot sequence.
        double k0 = 1, k1 = 1, sum = 0;
        std::int64_t knot = 0;
        for (std::uint32_t s = 0; s < N; ++s) {
            const double u = pp[s] * (3.0 / kTwoPi) / P;
            const Turn turn = turnOf(u);
            const std::int64_t E = turn.index;
            const double f = turn.fraction;
            if (E != knot) {
                const double J = knotJitter(E);
                sum += (k0 + k1) * kPi / 3;
                k0 = k1;
                k1 = 1 + J;
                knot = E;
            }
            theta[s] = sum + (kTwoPi / 3) * f * (k0 + (k1 - k0) * f * f * (1 - f / 2)) + (i + KnotOffset) * angleStep;
        }
        // Swelling of single strands for half a turn.
        std::int64_t halfTurn = 0;
        bool haveHalf = false;
        double amp = 0;
        auto swell = [&](double th) {
            const Turn half = turnOf(th / kPi);
            const std::int64_t F = half.index;
            if (!haveHalf || F != halfTurn) {
                const std::uint64_t x = LcgAdvance(childSeedState, static_cast<std::uint64_t>(F));
                amp = LcgUniform(x) < StrandsHeterogeneityFreq
                          ? std::fabs(LcgGauss(x, 2, 3, 4)) * StrandsHeterogeneityRange
                          : 0.0;
                halfTurn = F;
                haveHalf = true;
            }
            double g = 2.0 * half.fraction;
            if (g > 1) g = 2 - g;
            return g * g * (3 - 2 * g) * amp;
        };
        const double* PP = parent.positions();
        const double* PN = parent.normals();
        const double* PB = parent.binormals();
        const double* PT = parent.tangents();
        double* X = child.positions();
        for (std::uint32_t s = 0; s < N; ++s) {
            const double th = theta[s], sigma = swell(th);
            const double a = (1 + sigma) * e * std::sin(th), b = A * e * std::sin((n - 1) * (kPi / 2 + th));
            for (int k = 0; k < 3; ++k) X[3 * s + k] = PP[3 * s + k] + a * PN[3 * s + k] + b * PB[3 * s + k];
        }
        child.updateTangents(0, 0xFFFFFFFFu);
        haveHalf = false;
        double* phase = child.phaseSteps();
        const double* CT = child.tangents();
        double* CN = child.normals();
        double* CB = child.binormals();
        for (std::uint32_t s = 0; s < N; ++s) {
            const double th = theta[s];
            phase[s] = s == 0 ? 0.0 : th - theta[s - 1];
            const double sigma = swell(th);
            double t[3], s1[3], s2[3], r1[3], r2[3];
            analyticTangent(t, th);
            referenceAxis(s1, th);
            cross(s2, t, s1);
            const double dv = deviation(th);
            for (int k = 0; k < 3; ++k) r1[k] = std::cos(dv) * s1[k] + std::sin(dv) * s2[k];
            cross(r2, t, r1);
            const double R = std::sqrt(dot(PN + 3 * s, PN + 3 * s));
            auto toWorld = [&](double w[3], const double v[3]) {
                for (int k = 0; k < 3; ++k)
                    w[k] = v[0] * R * PT[3 * s + k] + v[1] * PN[3 * s + k] + v[2] * PB[3 * s + k];
            };
            double tw[3], w1[3], w2[3];
            toWorld(tw, t);
            toWorld(w1, r1);
            toWorld(w2, r2);
            const double tl = std::sqrt(dot(tw, tw));
            double m[3];
            for (int k = 0; k < 3; ++k) m[k] = (tl > 0 ? tw[k] / tl : 0.0) + CT[3 * s + k];
            const double mm = dot(m, m);
            if (mm > 0) {
                const double f1 = 2 * dot(w1, m) / mm, f2 = 2 * dot(w2, m) / mm;
                for (int k = 0; k < 3; ++k) {
                    w1[k] -= f1 * m[k];
                    w2[k] -= f2 * m[k];
                }
            }
            const double scale = strandScale * (1 + sigma / 2);
            for (int k = 0; k < 3; ++k) {
                CN[3 * s + k] = w1[k] * scale;
                CB[3 * s + k] = w2[k] * scale * StrandsThickness;
            }
        }
        child.updateBBox();
    }
};

StandardBraidLayoutNode::StandardBraidLayoutNode() : d_(new Internals) {}
StandardBraidLayoutNode::~StandardBraidLayoutNode() = default;

std::uint32_t StandardBraidLayoutNode::getNumStrands() const {
    // Unclamped parameters may hold a negative count: that splits nothing rather than billions.
    return static_cast<std::uint32_t>(std::max(0, d_->NumStrands));
}

const StandardBraidLayoutParameters& StandardBraidLayoutNode::parameters() const {
    return *d_;
}

void StandardBraidLayoutNode::updateStrands(Strand* out, const Strand& parent, unsigned long count) {
    d_->derive();
    for (unsigned long i = 0; i < count; ++i) d_->updateStrand(out[i], parent, i);
}

bool StandardBraidLayoutNode::setParameters(const BraidLayoutParameters* params) {
    const auto* p = dynamic_cast<const StandardBraidLayoutParameters*>(params);
    if (!p) return false;
    d_->copyValuesFrom(*p);
    return true;
}

BraidLayoutParameters* StandardBraidLayoutNode::copyCurrentParameters() const {
    auto* p = new StandardBraidLayoutParameters;
    p->copyValuesFrom(*d_);
    return p;
}

void StandardBraidLayoutNode::setNumStrands(int v) {
    d_->NumStrands = std::min(10, std::max(3, v));
}
void StandardBraidLayoutNode::setKnotSize(double v) {
    d_->KnotSize = clampUpperFirst(v, 0.1, 10);
}
void StandardBraidLayoutNode::setKnotOffset(double v) {
    d_->KnotOffset = clampUpperFirst(v, 0, 1);
}
void StandardBraidLayoutNode::setKnotHeterogeneity(double v) {
    d_->KnotHeterogeneity = clampUpperFirst(v, 0, 5);
}
void StandardBraidLayoutNode::setBraidRadius(double v) {
    d_->BraidRadius = clampUpperFirst(v, 0, DBL_MAX);
}
void StandardBraidLayoutNode::setBraidThickness(double v) {
    d_->BraidThickness = clampUpperFirst(v, -DBL_MAX, DBL_MAX);
}
void StandardBraidLayoutNode::setStrandsRadius(double v) {
    d_->StrandsRadius = clampUpperFirst(v, 0, DBL_MAX);
}
void StandardBraidLayoutNode::setStrandsThickness(double v) {
    d_->StrandsThickness = clampUpperFirst(v, 0.01, 1);
}
void StandardBraidLayoutNode::setStrandsHeterogeneityFreq(double v) {
    d_->StrandsHeterogeneityFreq = clampUpperFirst(v, 0, 1);
}
void StandardBraidLayoutNode::setStrandsHeterogeneityRange(double v) {
    d_->StrandsHeterogeneityRange = clampUpperFirst(v, 0, 1);
}

}  // namespace orvo::trelix
