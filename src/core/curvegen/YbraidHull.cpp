#include "YbraidHull.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Ybraid.h"
#include "nurbs/Yknotseq.h"

YbraidHullCounts yBraidHullCounts(const YbraidHullOptions& o) {
    const std::uint64_t S = std::uint64_t(std::max(o.segments, 1));
    YbraidHullCounts c;
    c.vertices = 4 * (S + 1);
    // Four quads a segment, a cap at the end ring (and with internal faces at every inner ring).
    c.faces = 4 * S + (o.internalFaces ? S : 1);
    c.faceVertices = 4 * c.faces;
    return c;
}

std::uint64_t yBraidHullMeshBytes(const YbraidHullOptions& o) {
    const YbraidHullCounts c = yBraidHullCounts(o);
    return c.vertices * (sizeof(Yvec3<double>) + 2 * sizeof(float)) +
           (c.faces + c.faceVertices) * sizeof(int);
}

bool yBraidHull(const Ybraid& braid, const YbraidHullOptions& o, YbraidHullMesh& mesh, std::string& why) {
    mesh = YbraidHullMesh();
    const int N = braid.sampleCount, S = o.segments;
    const Ynunbsc& curve = braid.baseCurve.curve;
    if (N < 1 || braid.strandPoints.size() < std::size_t(3 * N)) {
        why = "the braid has not been computed";
        return false;
    }
    if (S < 1) {
        why = "the hull needs at least one segment";
        return false;
    }
    if (S > kBraidHullMaxSegments) {
        why = "hullSegments " + std::to_string(S) + " makes a mesh larger than a Maya mesh holds (at most " +
              std::to_string(kBraidHullMaxSegments) + " segments)";
        return false;
    }
    // The whole curve's length and the parameter at a length along it, by chords of 32 per span.
    Yknotseq lengths, params;
    if (curve.valid())
        curve.calcchordlengthsperspan(lengths, params, 32);
    const double Lc = curve.valid() && lengths.valid() ? lengths.end() : 0.0;
    if (!(Lc > 0) || !std::isfinite(Lc)) {
        why = "the input curve has no length";
        return false;
    }
    const Yvec3<float>& a = braid.strandPoints[std::size_t(N)];
    const Yvec3<float>& b = braid.strandPoints[std::size_t(2 * N)];
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    // Sized once: grown element by element the lists would take up to twice their bytes.
    const YbraidHullCounts counts = yBraidHullCounts(o);
    mesh.points.reserve(counts.vertices);
    mesh.u.reserve(counts.vertices);
    mesh.v.reserve(counts.vertices);
    mesh.faceCounts.reserve(counts.faces);
    mesh.faceConnects.reserve(counts.faceVertices);
    Yvec3<double> T0, N0;
    braid.getT0N0(T0, N0, 0);
    for (int i = 0; i <= S; ++i) {
        const double l = Lc * i / S;
        const double u = params.findcorresponding(lengths, l);
        const float t = float(1.0 - (Lc - l) / Lc);
        float sx = float(2.0 * o.halfHeight * o.height + (maxY - minY));
        float sz = float(2.0 * o.halfWidth * o.width + (maxX - minX));
        if (o.taper) {
            const float g = (braid.tailScale() - 1.0f) * t + 1.0f;
            sx *= g;
            sz *= g;
        }
        if (o.squeeze) {
            const float v = braid.squeezeAt(t);
            sx *= v;
            sz *= v;
        }
        Yvec3<double> P, d;
        curve.calcpoint(P, d, u);
        Yvec3<double> T, Nn;
        braid.getTN(float(u), T0, N0, T, Nn, 0);
        const Yvec3<double> B = y_cross(T, Nn);
        const double hx = 0.5 * sx, hz = 0.5 * sz;
        mesh.points.push_back(P - hx * Nn + hz * B);
        mesh.points.push_back(P + hx * Nn + hz * B);
        mesh.points.push_back(P + hx * Nn - hz * B);
        mesh.points.push_back(P - hx * Nn - hz * B);
        for (int c = 0; c < 4; ++c) {
            mesh.u.push_back(float(c) / 3.0f);
            mesh.v.push_back(float(i) / float(S));
        }
        if (i == S || (o.internalFaces && i > 0)) {
            mesh.faceCounts.push_back(4);
            for (int c = 0; c < 4; ++c)
                mesh.faceConnects.push_back(4 * i + c);
        }
    }
    for (int r = 1; r <= S; ++r) {
        const int q[4][4] = {{4 * r, 4 * r - 4, 4 * r - 3, 4 * r + 1},
                             {4 * r + 1, 4 * r - 3, 4 * r - 2, 4 * r + 2},
                             {4 * r + 2, 4 * r - 2, 4 * r - 1, 4 * r + 3},
                             {4 * r + 3, 4 * r - 1, 4 * r - 4, 4 * r}};
        for (const auto& f : q) {
            mesh.faceCounts.push_back(4);
            mesh.faceConnects.insert(mesh.faceConnects.end(), f, f + 4);
        }
    }
    return true;
}
