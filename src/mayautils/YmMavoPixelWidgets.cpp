/*
 * Lays out handles in port pixels, where their size does not change with zoom, then leads them
 * back to world space or to a projection that draws pixels directly. WorldToPixels gives the
 * matrix, PixelDirection turns a world tangent into the unit direction that the outlines are
 * placed by, and ToWorld undoes the mapping with the inverse matrix. Vertex order is shared
 * between each outline and its triangle list, so the two must change together. The only state kept
 * is those lists, built on first use.
 */
#include "YmMavoPixelWidgets.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>

#include <cmath>
#include <initializer_list>

namespace {

MUintArray List(std::initializer_list<unsigned> indices) {
    MUintArray out;
    for (unsigned i : indices) out.append(i);
    return out;
}

void Fill(MPointArray& out, const MPoint& c, const double (&offsets)[8][2]) {
    out.setLength(8);
    for (unsigned i = 0; i < 8; ++i) out[i] = MPoint(c.x + offsets[i][0], c.y + offsets[i][1], c.z);
}


}  // namespace

MMatrix YmMavoPixelWidgets::WorldToPixels(const M3dView& constView, MVector* cameraAxis) {
    M3dView view = constView;
    MMatrix modelView, projection;
    view.modelViewMatrix(modelView);
    view.projectionMatrix(projection);
    const double hw = view.portWidth() / 2.0, hh = view.portHeight() / 2.0;
    // Starts as identity, so depth passes through. With row vectors, row 3 adds w times the half
    // size: at width 800, x/w of -1 lands on pixel 0 and +1 on 800.
    MMatrix port;
    port[0][0] = hw;
    port[1][1] = hh;
    port[3][0] = hw;
    port[3][1] = hh;
    if (cameraAxis) *cameraAxis = MVector(modelView[0][2], modelView[1][2], modelView[2][2]);
    return modelView * projection * port;
}

void YmMavoPixelWidgets::PixelDirection(const MMatrix& worldToPixels, const MPoint& p, const MVector& v,
                                        double& dx, double& dy) {
    const MPoint h = MPoint(p.x, p.y, p.z, 1.0) * worldToPixels;
    // With w = 0 the vector is moved by the matrix's linear part only, without translation.
    const MPoint g = MPoint(v.x, v.y, v.z, 0.0) * worldToPixels;
    // The numerator of the derivative of h.x / h.w along v. The divisor h.w squared is never
    // negative, so dropping it changes the length but not the direction.
    dx = g.x * h.w - h.x * g.w;
    dy = g.y * h.w - h.y * g.w;
    Normalise(dx, dy);
}

void YmMavoPixelWidgets::Direction(const MPoint& from, const MPoint& to, double& x, double& y) {
    x = to.x - from.x;
    y = to.y - from.y;
    const double length = std::hypot(x, y);
    if (length > 0) {
        x /= length;
        y /= length;
    }
}

void YmMavoPixelWidgets::Normalise(double& x, double& y) {
    const double length = std::hypot(x, y);
    if (length > 0) {
        x /= length;
        y /= length;
    } else {
        x = 1;
        y = 0;
    }
}

void YmMavoPixelWidgets::Slider(const MPoint& c, double dx, double dy, MPointArray& out) {
    // The normal is the direction turned a quarter turn to the left, with y pointing up.
    const double nx = -dy, ny = dx;
    auto at = [&](double along, double across) {
        return MPoint(c.x + along * dx + across * nx, c.y + along * dy + across * ny, c.z);
    };
    out.setLength(6);
    out[0] = at(-8, 0);
    out[1] = at(-6, 2);
    out[2] = at(-6, -2);
    out[3] = at(6, 2);
    out[4] = at(6, -2);
    out[5] = at(8, 0);
}

void YmMavoPixelWidgets::CloseCross(const MPoint& c, double dx, double dy, MPointArray& out) {
    // (dy, -dx) is the right-hand normal: for direction (1, 0) the centre is c + (10, -10). Only
    // the centre follows the curve; the cross itself stays aligned to the screen.
    const MPoint k(c.x + 10 * dx + 10 * dy, c.y + 10 * dy - 10 * dx, c.z);
    const double offsets[8][2] = {{-4, 2}, {2, -4}, {4, -2}, {-2, 4}, {-4, -2}, {-2, -4}, {4, 2}, {2, 4}};
    Fill(out, k, offsets);
}

void YmMavoPixelWidgets::CreatorPlus(const MPoint& c, MPointArray& out) {
    const double offsets[8][2] = {{-4.5, -1.5}, {-4.5, 1.5},  {4.5, 1.5},  {4.5, -1.5},
                                  {1.5, -4.5},  {-1.5, -4.5}, {-1.5, 4.5}, {1.5, 4.5}};
    Fill(out, c, offsets);
}

void YmMavoPixelWidgets::RingBand(const MPoint ring[16], MPointArray& out) {
    if (out.length() < 32) out.setLength(32);
    double inX, inY;
    // Primed with the closing edge from point 15 to point 0, so that point 0 is mitred like the
    // others.
    Direction(ring[15], ring[0], inX, inY);
    for (unsigned j = 0; j < 16; ++j) {
        double outX, outY;
        Direction(ring[j], ring[(j + 1) % 16], outX, outY);
        // The mitre: across the sum of the two unit edges, one pixel out from the ring measured square to
        // the edges, and no longer than that for turns sharper than a right angle.
        const double sx = inX + outX, sy = inY + outY;
        const double dot = inX * outX + inY * outY;
        // A straight run has dot 1, sum length 2 and scale 2, giving an offset of 1; a right angle
        // gives the square root of 2, which sharper turns keep. A full reversal sums to zero and
        // gets no offset.
        const double f = dot > 0 ? 0.5 * (1 + dot) : 0.5;
        const double scale = std::sqrt(f * (sx * sx + sy * sy));
        const double mx = scale > 0 ? sy / scale : 0, my = scale > 0 ? -sx / scale : 0;
        out[2 * j] = MPoint(ring[j].x + mx, ring[j].y + my, ring[j].z);
        out[2 * j + 1] = MPoint(ring[j].x - mx, ring[j].y - my, ring[j].z);
        inX = outX;
        inY = outY;
    }
}

const MUintArray& YmMavoPixelWidgets::SliderTriangles() {
    static const MUintArray triangles = List({0, 1, 2, 2, 1, 4, 3, 4, 1, 4, 3, 5});
    return triangles;
}

const MUintArray& YmMavoPixelWidgets::CloseCrossTriangles() {
    static const MUintArray triangles = List({0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4});
    return triangles;
}

const MUintArray& YmMavoPixelWidgets::CreatorPlusTriangles() {
    // The plus's two bars are numbered as the cross's two bars are.
    return CloseCrossTriangles();
}

const MUintArray& YmMavoPixelWidgets::RingBandTriangles() {
    // The last quad asks for vertices 32 and 33, which wrap to 0 and 1 and close the band.
    static const MUintArray triangles = StripTriangles(16, 32);
    return triangles;
}

MUintArray YmMavoPixelWidgets::StripTriangles(unsigned quads, unsigned modulo) {
    MUintArray out;
    for (unsigned m = 0; m < quads; ++m)
        for (unsigned i : {2 * m, 2 * m + 1, 2 * m + 2, 2 * m + 2, 2 * m + 1, 2 * m + 3})
            out.append(modulo ? i % modulo : i);
    return out;
}

MPointArray YmMavoPixelWidgets::ToWorld(const MMatrix& pixelsToWorld, const MPointArray& pixels) {
    MPointArray world(pixels.length());
    for (unsigned i = 0; i < pixels.length(); ++i) {
        const MPoint w = MPoint(pixels[i].x, pixels[i].y, pixels[i].z, 1.0) * pixelsToWorld;
        world[i] = MPoint(w.x / w.w, w.y / w.w, w.z / w.w);
    }
    return world;
}

void YmMavoPixelWidgets::LegacyPixelProjection(M3dView& view, bool selecting, double width, double height,
                                               const double P[16], double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = 0;
    out[10] = out[15] = 1.0;
    if (!selecting) {
        // Pixels to normalised device coordinates, the depth passed through.
        out[0] = 2 / width;
        out[5] = 2 / height;
        out[12] = out[13] = -1.0;
        return;
    }
    // Where the pick point lies in the port, in normalised device coordinates, read back from the pick
    // matrix in front of the camera's projection; the 8 by 8 pixel square about it fills the pick region.
    double a = 0, b = 0;
    MDagPath cameraPath;
    view.getCamera(cameraPath);
    MFnCamera camera(cameraPath);
    if (camera.isOrtho()) {
        const double orthoWidth = camera.orthoWidth();
        // Yields the pick point's coordinate negated, as the pick matrix shifts that point to the
        // centre.
        a = (P[12] / P[0]) * (2 / orthoWidth);
        b = (P[13] / P[5]) * (2 * width / (orthoWidth * height));
    } else {
        double hfov = 0, vfov = 0;
        camera.getPortFieldOfView(int(width), int(height), hfov, vfov);
        a = (-P[8] / P[0]) / std::tan(hfov / 2);
        b = (-P[9] / P[5]) / std::tan(vfov / 2);
    }
    out[0] = out[5] = 0.25;
    // For width 800 and a pick at pixel 600, a is -0.5 and this is -150: pixel 600 maps to 0 and
    // 604 to 1.
    out[12] = (a - 1) * width / 8;
    out[13] = (b - 1) * height / 8;
}
