#pragma once

// Where the brush and comb manipulators draw: Viewport 2.0's UI draw manager, or OpenGL in the legacy
// viewport. Each figure is described once, against this interface, and both viewports draw the same
// geometry; what differs between them (ring polygons, stipple patterns, blending) lives in the pens.

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

class YmMavoManipPen {
public:
    virtual ~YmMavoManipPen() = default;
    virtual void setColor(const MColor& colour) = 0;
    /// Colours with alpha are blended over what is drawn (the draw manager always blends).
    virtual void setBlending() = 0;
    virtual void setDashed(bool dashed) = 0;
    virtual void setPointSize(float size) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void point(const MPoint& p) = 0;
    virtual void line(const MPoint& a, const MPoint& b) = 0;
    virtual void lineStrip(const MPointArray& points) = 0;
    /// A ring of radius r about the centre in the plane of the normal.
    virtual void ring(const MPoint& centre, const MVector& normal, double r) = 0;
    /// In port pixels: a circle of radius r about the centre.
    virtual void circle2d(const MPoint& centre, double r) = 0;
    virtual void line2d(const MPoint& a, const MPoint& b) = 0;
    /// In port pixels: the closed polygon through n points of a ring about the origin, scaled by r and
    /// moved to the centre.
    virtual void polygon2d(const MPoint& centre, double r, const float (*points)[2], int n) = 0;
};

/// Viewport 2.0: the manager's primitives; "dashed" is the tools' dashed style.
class YmMavoDrawManagerPen : public YmMavoManipPen {
public:
    explicit YmMavoDrawManagerPen(MHWRender::MUIDrawManager& manager) : m(manager) {}
    void setColor(const MColor& colour) override { m.setColor(colour); }
    void setBlending() override {}
    void setDashed(bool dashed) override;
    void setPointSize(float size) override { m.setPointSize(size); }
    void setLineWidth(float width) override { m.setLineWidth(width); }
    void point(const MPoint& p) override { m.point(p); }
    void line(const MPoint& a, const MPoint& b) override { m.line(a, b); }
    void lineStrip(const MPointArray& points) override { m.lineStrip(points, false); }
    void ring(const MPoint& centre, const MVector& normal, double r) override { m.circle(centre, normal, r, false); }
    void circle2d(const MPoint& centre, double r) override { m.circle2d(centre, r, false); }
    void line2d(const MPoint& a, const MPoint& b) override { m.line2d(a, b); }
    void polygon2d(const MPoint& centre, double r, const float (*points)[2], int n) override;

private:
    MHWRender::MUIDrawManager& m;
};

/// The legacy viewport: immediate OpenGL into the current frame. Rings and circles are line loops of a
/// unit ring of n points in the xy plane (turned onto the normal for `ring`), drawn through an index
/// table; "dashed" is line stipple factor 1 with the given pattern. The caller sets up the frame and
/// saves and restores the GL state around the figure.
/// The legacy viewport's port-pixel frame of the screen-space manipulators, while it lives: the projection
/// and model-view matrices, the current colour, the point size and the depth test are saved, the enable and
/// line attribute groups pushed, the projection made 2-D orthographic over the port (0 to width, 0 to
/// height), the model-view the identity, the depth test off and the colour white. The end puts everything
/// back. Between the view's beginGL and endGL.
class YmMavoPortPixelFrame {
public:
    YmMavoPortPixelFrame(int portWidth, int portHeight);
    ~YmMavoPortPixelFrame();
    YmMavoPortPixelFrame(const YmMavoPortPixelFrame&) = delete;
    YmMavoPortPixelFrame& operator=(const YmMavoPortPixelFrame&) = delete;

private:
    double m_projection[16], m_modelView[16];
    float m_colour[4], m_pointSize = 1.0f;
    bool m_depth = false;
};

class YmMavoGLPen : public YmMavoManipPen {
public:
    YmMavoGLPen(const float (*unitRing)[2], const unsigned char* ringIndices, int n, unsigned short stipple)
        : m_unitRing(unitRing), m_indices(ringIndices), m_n(n), m_stipple(stipple) {}
    void setColor(const MColor& colour) override;
    void setBlending() override;
    void setDashed(bool dashed) override;
    void setPointSize(float size) override;
    void setLineWidth(float width) override;
    void point(const MPoint& p) override;
    void line(const MPoint& a, const MPoint& b) override;
    void lineStrip(const MPointArray& points) override;
    void ring(const MPoint& centre, const MVector& normal, double r) override;
    void circle2d(const MPoint& centre, double r) override;
    void line2d(const MPoint& a, const MPoint& b) override { line(a, b); }
    void polygon2d(const MPoint& centre, double r, const float (*points)[2], int n) override;

private:
    void loop(const float (*points)[2], int n) const;
    const float (*m_unitRing)[2];
    const unsigned char* m_indices;
    int m_n;
    unsigned short m_stipple;
};
