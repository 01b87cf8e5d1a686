/*
 * Starts GL up once per process and holds what the drawing code then shares. Errors take two
 * routes: those the object wrappers catch come through the handler that the start-up installs and
 * go to the message stream, whereas yMavoGLReportErrors polls glGetError and writes to a C stream.
 * The start-up needs a current context, since it asks GL for its version string.
 */
#include "YGLMavo.h"

#include <orvo/Ybbox3.h>

#include <exception>
#include <ostream>

#include "YMavoMsg.h"
#include "YgloObjects.h"

namespace {

bool g_glInitialised = false;

}  // namespace

void yMavoGLErrorHandler(const char* file, long line, const char* text) {
    yMavoMsg << yMavoError << "OpenGL Error : " << text << " caught at " << file << ":" << line << std::endl;
}

void yMavoGLInit() {
    // Set first: a start-up that failed is reported once, not on every draw.
    if (g_glInitialised) return;
    g_glInitialised = true;
    try {
        Yglo::initialise();
        Yglo::errorHandler(yMavoGLErrorHandler);
        // glGetString answers null when no context is current, hence the fallback to an empty text
        // below.
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        yMavoMsg << yMavoDebug << "GL version " << (version ? version : "") << std::endl;
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << e.what() << std::endl;
    }
}

Yglo::ShaderProgramManager* yMavoGLShaderProgramManager() {
    // Built on the first call, so no manager exists before some draw path asks for one.
    static Yglo::ShaderProgramManager manager;
    return &manager;
}

const char* yMavoGLErrorName(unsigned error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return "invalid enumerant";
        case GL_INVALID_VALUE:
            return "invalid value";
        case GL_INVALID_OPERATION:
            return "invalid operation";
        case GL_STACK_OVERFLOW:
            return "stack overflow";
        case GL_STACK_UNDERFLOW:
            return "stack underflow";
        case GL_OUT_OF_MEMORY:
            return "out of memory";
        default:
            return "unknown";
    }
}

int yMavoGLReportErrors(const char* file, int line, std::FILE* out) {
    int count = 0;
    // A lost context can answer an error forever; the bound keeps the check from spinning.
    for (; count < 1024; ++count) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        std::fprintf(out, "Mavo OpenGL error in file %s[%d]: %s\n", file, line, yMavoGLErrorName(error));
    }
    return count;
}

void yMavoGLDrawBBox(const Ybbox3<float>& box) {
    const float x0 = box.min.x, y0 = box.min.y, z0 = box.min.z;
    const float x1 = box.max.x, y1 = box.max.y, z1 = box.max.z;
    // The first corner is repeated at the end, so that ring[i + 1] closes the loop at i = 3
    // without a modulo. Two rings of four edges and four uprights give 12 lines, 24 vertices.
    const float ring[5][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}, {x0, z0}};
    glBegin(GL_LINES);
    for (float y : {y1, y0})
        for (int i = 0; i < 4; ++i) {
            glVertex3f(ring[i][0], y, ring[i][1]);
            glVertex3f(ring[i + 1][0], y, ring[i + 1][1]);
        }
    for (int i = 0; i < 4; ++i) {
        glVertex3f(ring[i][0], y1, ring[i][1]);
        glVertex3f(ring[i][0], y0, ring[i][1]);
    }
    glEnd();
}
