#pragma once
// The handles that curve manipulators draw in pixels about points of a curve: the view's world-to-pixel
// matrix, the widget outlines (slider, close cross, creator plus, ring band) and their triangle lists, the
// way back to world space for Viewport 2.0 and the projection the legacy viewport draws pixel vertices with.
#include <maya/MApiNamespace.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MUintArray.h>
#include <maya/MVector.h>

class YmMavoPixelWidgets {
public:
    /// Row-vector matrix from world space to port pixels (x, y from the lower left, z the depth, after the
    /// divide by w) of the view as it is now; `cameraAxis` gets the camera's z axis in world space.
    static MMatrix WorldToPixels(const M3dView& view, MVector* cameraAxis = nullptr);
    /// The unit pixel vector (x, y) from `from` to `to`; zero where they meet.
    static void Direction(const MPoint& from, const MPoint& to, double& x, double& y);
    /// Makes the pixel vector (x, y) unit length; (1, 0) when it has no length.
    static void Normalise(double& x, double& y);
    /// The unit pixel direction of the world vector `v` at the world point `p`; (1, 0) where it has none.
    static void PixelDirection(const MMatrix& worldToPixels, const MPoint& p, const MVector& v, double& dx,
                               double& dy);

    /// Outlines about the pixel anchor `c` (its z the depth they are drawn at), (dx, dy) the unit pixel
    /// direction of the curve there: the slider, 16 pixels along the curve (6 vertices); the close cross, 10
    /// pixels along and 10 to the right of the curve (8 vertices); the creator plus, 9 pixels across
    /// (8 vertices).
    static void Slider(const MPoint& c, double dx, double dy, MPointArray& out);
    static void CloseCross(const MPoint& c, double dx, double dy, MPointArray& out);
    static void CreatorPlus(const MPoint& c, MPointArray& out);
    /// A band two pixels wide along the closed ring of 16 pixel points, mitred at each point: vertices 2k
    /// and 2k + 1 of `out` on either side of ring point k (its first 32 vertices; it grows to 32 when
    /// shorter, and vertices after them are kept).
    static void RingBand(const MPoint ring[16], MPointArray& out);

    static const MUintArray& SliderTriangles();
    static const MUintArray& CloseCrossTriangles();
    static const MUintArray& CreatorPlusTriangles();
    static const MUintArray& RingBandTriangles();
    /// Triangles of a strip of `quads` quads over vertex pairs (2k, 2k + 1), indices taken modulo `modulo`
    /// when it is not 0 (a closed band).
    static MUintArray StripTriangles(unsigned quads, unsigned modulo);

    /// Pixel vertices back to world space through `pixelsToWorld`, the inverse of WorldToPixels.
    static MPointArray ToWorld(const MMatrix& pixelsToWorld, const MPointArray& pixels);
    /// The legacy viewport's projection (column-major, as GL takes it) for pixel vertices of a port
    /// `width` by `height`: the port itself when drawing; when selecting, the 8 by 8 pixel square about
    /// the pick point that the host's pick matrix put in front of the camera's `projection` (column-major,
    /// as GL gives it back), for the view's camera.
    static void LegacyPixelProjection(M3dView& view, bool selecting, double width, double height,
                                      const double projection[16], double out[16]);
};
