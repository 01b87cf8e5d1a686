#pragma once
// The Voronoi cell of a site of CGAL's Delaunay triangulation clipped to the unit square: the
// square cut by the bisector half-plane of each Delaunay neighbour. Shared by the power diagram's
// tests (as their oracle) and its benchmark (as the planar Lloyd step it is timed beside).
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <array>
#include <vector>

namespace clippedvoronoi {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

/// Area and centroid (x, y) of v's cell within the unit square.
inline std::array<double, 3> clippedCell(const Delaunay& dt, Delaunay::Vertex_handle v) {
    std::vector<std::array<double, 2>> poly = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, out;
    const double sx = v->point().x(), sy = v->point().y();
    auto c = dt.incident_vertices(v), done = c;
    do {
        if (dt.is_infinite(c)) continue;
        // Keep |x - s|² <= |x - o|²: (o - s)·x <= (|o|² - |s|²) / 2.
        const double ox = c->point().x(), oy = c->point().y();
        const double ax = ox - sx, ay = oy - sy, rhs = 0.5 * (ox * ox + oy * oy - sx * sx - sy * sy);
        out.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& P = poly[i];
            const auto& Q = poly[(i + 1) % poly.size()];
            const double fp = ax * P[0] + ay * P[1] - rhs, fq = ax * Q[0] + ay * Q[1] - rhs;
            if (fp <= 0) out.push_back(P);
            if ((fp < 0) != (fq < 0) && fp != fq) {
                const double t = fp / (fp - fq);
                out.push_back({P[0] + t * (Q[0] - P[0]), P[1] + t * (Q[1] - P[1])});
            }
        }
        poly.swap(out);
    } while (++c != done);
    double a = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto& P = poly[i];
        const auto& Q = poly[(i + 1) % poly.size()];
        const double w = P[0] * Q[1] - P[1] * Q[0];
        a += w;
        cx += (P[0] + Q[0]) * w;
        cy += (P[1] + Q[1]) * w;
    }
    return {0.5 * a, cx / (3 * a), cy / (3 * a)};
}

}  // namespace clippedvoronoi
