/*
 * Finds the objects whose drawn shape meets a rectangle in port pixels and reports each as its
 * transform with a depth. The DAG walk at the end gives each visible shape to a mesh, curve or
 * bounding box test, and all three project world points to pixels through one shared projector.
 * They return the nearest depth met, with infinity meaning a miss. Meshes and boxes are both
 * reduced to triangles, while curves are tested as a chain of short segments.
 */
#include "ScreenSelection.h"

#include <maya/MBoundingBox.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace MayaInternal {

namespace {

struct P2 {
    double x, y, depth;
};

class Projector {
public:
    Projector(const MMatrix& viewProjection, int width, int height)
        : fVP(viewProjection), fW(width), fH(height) {}
    // Returns false and leaves `out` untouched for a point at or behind the eye plane, where
    // dividing by w would mirror or blow up the position. Writing the test as a negated comparison
    // also rejects a NaN w.
    bool operator()(const MPoint& world, P2& out) const {
        const MPoint c = MPoint(world.x, world.y, world.z, 1.0) * fVP;
        if (!(c.w > 1e-12)) return false;
        // Maps -1..1 to 0..size with y growing upward: in an 800 pixel wide port, x/w of 0 lands
        // on 400 and -1 on 0.
        out = {(c.x / c.w * 0.5 + 0.5) * fW, (c.y / c.w * 0.5 + 0.5) * fH, c.z / c.w};
        return true;
    }

private:
    MMatrix fVP;
    int fW, fH;
};

bool inside(const PortRect& r, const P2& p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Positive when (x, y) lies left of the line from a to b, negative when right, zero on it. With a
// (0,0), b (10,0) and the point (5,2) it gives 20.
double cross(const P2& a, const P2& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool segmentsCross(const P2& a, const P2& b, const P2& c, const P2& d) {
    const double d1 = cross(c, d, a.x, a.y), d2 = cross(c, d, b.x, b.y);
    const double d3 = cross(a, b, c.x, c.y), d4 = cross(a, b, d.x, d.y);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// With both ends outside, the segment can still pass through. For a 0..10 square and a segment
// from (-5,5) to (15,5), the bottom edge fails and the right edge reports the crossing.
bool segmentMeetsRect(const P2& a, const P2& b, const PortRect& r) {
    if (inside(r, a) || inside(r, b)) return true;
    const P2 c[4] = {{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x1, r.y1, 0}, {r.x0, r.y1, 0}};
    for (int k = 0; k < 4; ++k)
        if (segmentsCross(a, b, c[k], c[(k + 1) % 4])) return true;
    return false;
}

bool triangleMeetsRect(const P2& a, const P2& b, const P2& c, const PortRect& r) {
    if (segmentMeetsRect(a, b, r) || segmentMeetsRect(b, c, r) || segmentMeetsRect(c, a, r)) return true;
    // The rectangle may lie wholly inside the triangle.
    const double cx = 0.5 * (r.x0 + r.x1), cy = 0.5 * (r.y0 + r.y1);
    // No triangle edge meets the rectangle by now, so it is wholly inside or wholly outside and
    // its centre decides for all of it. Both signs are accepted because the projected winding may
    // run either way.
    const double s1 = cross(a, b, cx, cy), s2 = cross(b, c, cx, cy), s3 = cross(c, a, cx, cy);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The nearest depth of the triangles (world points, index triples) that meet the rectangle, or infinity.
double trianglesHit(const std::vector<MPoint>& points, const std::vector<std::array<int, 3>>& triangles,
                    const Projector& project, const PortRect& rect) {
    std::vector<P2> p(points.size());
    std::vector<char> ok(points.size());
    for (size_t k = 0; k < points.size(); ++k) ok[k] = project(points[k], p[k]);
    double best = std::numeric_limits<double>::infinity();
    for (const auto& t : triangles) {
        // A triangle with any corner that did not project is dropped whole, not clipped.
        if (!ok[t[0]] || !ok[t[1]] || !ok[t[2]]) continue;
        if (triangleMeetsRect(p[t[0]], p[t[1]], p[t[2]], rect))
            best = std::min({best, p[t[0]].depth, p[t[1]].depth, p[t[2]].depth});
    }
    return best;
}

double meshHit(const MDagPath& shape, const Projector& project, const PortRect& rect) {
    MFnMesh mesh(shape);
    MPointArray points;
    if (!mesh.getPoints(points, MSpace::kWorld)) return std::numeric_limits<double>::infinity();
    std::vector<std::array<int, 3>> triangles;
    for (int f = 0; f < mesh.numPolygons(); ++f) {
        MIntArray ids;
        mesh.getPolygonVertices(f, ids);
        // Fans each polygon from its first vertex: ids 7, 8, 9, 10 give (7,8,9) and (7,9,10).
        for (unsigned int k = 2; k < ids.length(); ++k) triangles.push_back({ids[0], ids[k - 1], ids[k]});
    }
    return trianglesHit(std::vector<MPoint>(points.begin(), points.end()), triangles, project, rect);
}

double curveHit(const MDagPath& shape, const Projector& project, const PortRect& rect) {
    MFnNurbsCurve curve(shape);
    double start = 0, end = 0;
    double best = std::numeric_limits<double>::infinity();
    if (!curve.getKnotDomain(start, end)) return best;
    // Three spans give 48 segments, so 49 points, as the loop includes both ends of the domain.
    const int samples = std::max(8, 16 * std::max(1, curve.numSpans()));
    P2 previous{};
    bool havePrevious = false;
    for (int k = 0; k <= samples; ++k) {
        MPoint p;
        curve.getPointAtParam(start + (end - start) * k / samples, p, MSpace::kWorld);
        P2 q{};
        const bool ok = project(p, q);
        if (ok && havePrevious && segmentMeetsRect(previous, q, rect)) best = std::min({best, previous.depth, q.depth});
        previous = q;
        // A point that fails to project breaks the chain, so no segment is tested against its
        // zeroed position.
        havePrevious = ok;
    }
    return best;
}

double boxHit(const MDagPath& shape, const Projector& project, const PortRect& rect) {
    const MBoundingBox box = MFnDagNode(shape).boundingBox();
    const MMatrix world = shape.inclusiveMatrix();
    const MPoint lo = box.min(), hi = box.max();
    std::vector<MPoint> corners;
    // Bits 0, 1 and 2 of k choose the high x, y and z, so corner 5 is high x, low y, high z. The
    // face table below depends on this numbering.
    for (int k = 0; k < 8; ++k)
        corners.push_back(MPoint(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z) * world);
    static const std::vector<std::array<int, 3>> faces = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6},
                                                          {0, 1, 5}, {0, 5, 4}, {2, 3, 7}, {2, 7, 6},
                                                          {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    return trianglesHit(corners, faces, project, rect);
}

}  // namespace

std::vector<ScreenHit> objectsInPortRect(const MMatrix& viewProjection, int width, int height,
                                         const PortRect& rect) {
    const Projector project(viewProjection, width, height);
    std::map<std::string, ScreenHit> hits;
    for (MItDag it; !it.isDone(); it.next()) {
        MDagPath path;
        it.getPath(path);
        const MObject node = path.node();
        // A path shorter than two has no parent transform to report after the pop.
        if (!node.hasFn(MFn::kShape) || path.length() < 2) continue;
        if (MFnDagNode(path).isIntermediateObject() || !path.isVisible() || path.isTemplated()) continue;
        const double depth = node.hasFn(MFn::kMesh)          ? meshHit(path, project, rect)
                             : node.hasFn(MFn::kNurbsCurve) ? curveHit(path, project, rect)
                                                            : boxHit(path, project, rect);
        if (!std::isfinite(depth)) continue;
        MDagPath transform = path;
        transform.pop();
        // Shapes under the same transform path share one hit that keeps the smallest depth. The
        // map also makes the result ordered by path name, not by depth.
        const std::string key = transform.fullPathName().asChar();
        auto found = hits.find(key);
        if (found == hits.end())
            hits.emplace(key, ScreenHit{transform, depth});
        else
            found->second.depth = std::min(found->second.depth, depth);
    }
    std::vector<ScreenHit> out;
    for (auto& h : hits) out.push_back(h.second);
    return out;
}

}  // namespace MayaInternal
