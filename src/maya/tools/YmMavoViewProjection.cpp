#include "YmMavoViewProjection.h"

#include <cmath>

bool YmMavoViewProjection::set(M3dView& view) {
    MMatrix modelView, projection;
    m_valid = view.modelViewMatrix(modelView) && view.projectionMatrix(projection);
    unsigned int x = 0, y = 0, w = 0, h = 0;
    if (!view.viewport(x, y, w, h) || w == 0 || h == 0) m_valid = false;
    if (!m_valid) return false;
    const MMatrix viewProjection = modelView * projection;
    const MMatrix inverse = viewProjection.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m_viewProjection[r][c] = viewProjection(r, c);
            m_inverse[r][c] = inverse(r, c);
        }
    m_width = w;
    m_height = h;
    return true;
}

void YmMavoViewProjection::setObject(const MMatrix& objectToWorld) {
    MMatrix viewProjection;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) viewProjection(r, c) = m_viewProjection[r][c];
    const MMatrix m = objectToWorld * viewProjection;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_objectToClip[r][c] = m(r, c);
}
