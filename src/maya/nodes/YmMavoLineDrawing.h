#pragma once
// One shape of coloured lines that a locator node builds from its groom and draws in either viewport with
// the drawer's GL 4 vertex-colour program: the node rebuilds it when what it shows changed and draws it
// with the view's matrices. Needs a current GL context for building and drawing.
#include <orvo/Yvec3.h>
#include <orvo/Yvec4.h>

#include <memory>

namespace YGL4 {
class SimpleShapes;
}  // namespace YGL4

class YmMavoLineDrawing {
public:
    YmMavoLineDrawing();
    ~YmMavoLineDrawing();
    YmMavoLineDrawing(const YmMavoLineDrawing&) = delete;
    YmMavoLineDrawing& operator=(const YmMavoLineDrawing&) = delete;

    /// Drops what was built and starts a new shape of the given GL primitive (GL_LINES, GL_LINE_STRIP).
    void begin(unsigned primitive);
    void vertex(const Yvec3<float>& position, const Yvec4<float>& colour);
    void vertex(const Yvec3<float>& position, const Yvec3<float>& colour);
    /// Ends a line strip.
    void restart();
    /// Ends the shape and hands it to GL; false (nothing built) when it holds no vertex.
    bool end();
    /// Frees the GL buffers.
    void clear();
    bool built() const { return m_built; }

    /// Draws the shape with the two matrices (row vectors, as GL loads them). With `lessOrEqualDepth` the
    /// lines pass the depth test where they lie on what was drawn before them; a `lineWidth` above 0 is
    /// used for the draw and the context's width put back after it.
    void draw(const double* modelView, const double* projection, bool lessOrEqualDepth, float lineWidth = 0.0f);

private:
    std::unique_ptr<YGL4::SimpleShapes> m_shapes;
    bool m_built = false;
    bool m_empty = true;
};
