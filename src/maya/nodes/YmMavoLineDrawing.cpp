#include "YmMavoLineDrawing.h"

#include "YGL4.h"
#include "YmMavoDrawMatrices.h"

#include <GL/gl.h>

namespace {

const char* const kShape = "lines";

YGL4::SimpleVertexColorShaders& sharedShaders() {
    // Never destroyed: the program belongs to a GL context that is gone when the process ends.
    static auto* shaders = new YGL4::SimpleVertexColorShaders("YGL4::SimpleVertexColorShaders");
    return *shaders;
}

}  // namespace

YmMavoLineDrawing::YmMavoLineDrawing() : m_shapes(std::make_unique<YGL4::SimpleShapes>("YGL4::SimpleShapes")) {}

YmMavoLineDrawing::~YmMavoLineDrawing() = default;

void YmMavoLineDrawing::clear() {
    if (m_built) m_shapes->destroy();
    m_built = false;
}

void YmMavoLineDrawing::begin(unsigned primitive) {
    m_shapes->destroy();
    m_built = false;
    m_empty = true;
    m_shapes->beginShape(kShape, primitive);
}

void YmMavoLineDrawing::vertex(const Yvec3<float>& position, const Yvec4<float>& colour) {
    m_shapes->vertex(position, colour);
    m_empty = false;
}

void YmMavoLineDrawing::vertex(const Yvec3<float>& position, const Yvec3<float>& colour) {
    m_shapes->vertex(position, colour);
    m_empty = false;
}

void YmMavoLineDrawing::restart() { m_shapes->primitiveRestart(); }

bool YmMavoLineDrawing::end() {
    m_shapes->endShape();
    if (m_empty) {
        m_shapes->destroy();
        return false;
    }
    sharedShaders().build();
    m_built = m_shapes->build();
    return m_built;
}

void YmMavoLineDrawing::draw(const double* modelView, const double* projection, bool lessOrEqualDepth,
                             float lineWidth) {
    if (!m_built) return;
    GLfloat oldWidth = 1.0f;
    if (lineWidth > 0.0f) {
        glGetFloatv(GL_LINE_WIDTH, &oldWidth);
        glLineWidth(lineWidth);
    }
    m_shapes->drawBegin();
    sharedShaders().drawBegin(YmMavoDrawMatrices::singlePrecision(modelView),
                              YmMavoDrawMatrices::singlePrecision(projection));
    if (lessOrEqualDepth) glDepthFunc(GL_LEQUAL);
    m_shapes->drawShapes();
    if (lessOrEqualDepth) glDepthFunc(GL_LESS);
    sharedShaders().drawEnd();
    m_shapes->drawEnd();
    if (lineWidth > 0.0f) glLineWidth(oldWidth);
}
