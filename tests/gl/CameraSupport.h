#pragma once
// Loads a GLM camera into the fixed-function matrices the drawer's shaders read.
#include <GL/gl.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace gltest {

inline void loadCamera(const glm::dmat4& view, const glm::dmat4& projection) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(glm::value_ptr(projection));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(glm::value_ptr(view));
}

}  // namespace gltest
