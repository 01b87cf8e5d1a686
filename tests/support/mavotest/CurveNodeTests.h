#pragma once
// What the tests of the curve generator nodes share, in headless host sessions: cubic input curves and
// the pixels of a Viewport 2.0 frame in one colour. Header-only, for test areas that link the host layer.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/Viewport.h>

#include <cstdlib>

namespace mavotest {

/// A cubic of four CVs evenly from a to b under a new transform (returned in `transform`); returns the
/// curve shape.
inline MObject makeCubic(const MPoint& a, const MPoint& b, MObject* transform = nullptr) {
    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(a + (b - a) * (i / 3.0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve fn;
    MStatus status;
    const MObject parent =
        fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    if (transform) *transform = parent;
    return fn.object();
}

/// Draws one frame through `camera` and counts its pixels within 4 levels of the colour. Maya marks a
/// node's draw dirty when one of its attributes changes; the host layer leaves that to the caller, so
/// `node` is marked first.
inline int framePixelsOf(const MObject& node, const MDagPath& camera, int r, int g, int b) {
    MHWRender::MRenderer::setGeometryDrawDirty(node);
    mayasim::FrameOptions options;
    mayasim::Image image;
    EXPECT_TRUE(mayasim::renderFrame(camera, options, image));
    int n = 0;
    for (int y = 0; y < options.height; ++y)
        for (int x = 0; x < options.width; ++x) {
            const auto c = image.pixel(x, y);
            if (std::abs(c[0] - r) <= 4 && std::abs(c[1] - g) <= 4 && std::abs(c[2] - b) <= 4) ++n;
        }
    return n;
}

}  // namespace mavotest
