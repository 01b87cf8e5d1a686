#include "YmMavoViewProjection.h"

#include <cmath>

bool YmMavoViewProjection::set(M3dView& view) {
    MMatrix modelView, projection;
    m_valid = view.modelViewMatrix(modelView) && view.projectionMatrix(projection);
    unsigned int x = 0, y = 0, w = 0, h = 0;
    if (!view.viewport(x, y, w, h) || w == 0 || h == 0) m_valid = false;
    if (!m_valid) return false;
    m_viewProjection = modelView * projection;
    m_inverse = m_viewProjection.inverse();
    m_width = w;
    m_height = h;
    return true;
}

bool YmMavoViewProjection::worldToView(const MPoint& p, short& x, short& y) const {
    if (!m_valid) return false;
    const MPoint clip = MPoint(p.x, p.y, p.z, 1.0) * m_viewProjection;
    return clipToView(clip.x, clip.y, clip.z, clip.w, x, y);
}

void YmMavoViewProjection::setObject(const MMatrix& objectToWorld) {
    const MMatrix m = objectToWorld * m_viewProjection;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_objectToClip[r][c] = m(r, c);
}

bool YmMavoViewProjection::viewToWorld(short x, short y, MPoint& nearPoint, MPoint& farPoint) const {
    if (!m_valid) return false;
    const double nx = 2.0 * (x + 0.5) / m_width - 1.0;
    const double ny = 2.0 * (y + 0.5) / m_height - 1.0;
    auto unproject = [&](double z) {
        const MPoint q = MPoint(nx, ny, z, 1.0) * m_inverse;
        return MPoint(q.x / q.w, q.y / q.w, q.z / q.w);
    };
    nearPoint = unproject(-1.0);
    farPoint = unproject(1.0);
    return true;
}
