#pragma once
// GLM's own account of what a camera shows: its inverse transform and gluPerspective from the film back,
// the reference the host's view and frame matrices are checked against.
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MMatrix.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace glmref {

inline glm::dmat4 rotationXYZ(const glm::dvec3& r) {
    // Maya's default xyz order applies x first; with column vectors that is Rz * Ry * Rx.
    glm::dmat4 m(1.0);
    m = glm::rotate(m, r.z, glm::dvec3(0, 0, 1));
    m = glm::rotate(m, r.y, glm::dvec3(0, 1, 0));
    m = glm::rotate(m, r.x, glm::dvec3(1, 0, 0));
    return m;
}

// Film back in inches, focal length in mm: the fitted side of the film spans the port; fill fits the side
// that keeps the port inside the film.
inline void matrices(const MDagPath& camera, const glm::dvec3& cameraT, const glm::dvec3& cameraR, int w, int h,
                     glm::dmat4& view, glm::dmat4& projection) {
    MFnCamera cam(camera);
    const double aspect = double(w) / h;
    const double filmAspect = cam.horizontalFilmAperture() / cam.verticalFilmAperture();
    MFnCamera::FilmFit fit = cam.filmFit();
    if (fit == MFnCamera::kFillFilmFit)
        fit = aspect < filmAspect ? MFnCamera::kVerticalFilmFit : MFnCamera::kHorizontalFilmFit;
    const double tanHalfV = fit == MFnCamera::kVerticalFilmFit
                                ? 0.5 * cam.verticalFilmAperture() * 25.4 / cam.focalLength()
                                : 0.5 * cam.horizontalFilmAperture() * 25.4 / cam.focalLength() / aspect;
    projection =
        glm::perspective(2.0 * std::atan(tanHalfV), aspect, cam.nearClippingPlane(), cam.farClippingPlane());
    view = glm::inverse(glm::translate(glm::dmat4(1.0), cameraT) * rotationXYZ(cameraR));
}

// Port coordinates of a world point, origin at the lower left.
inline glm::dvec2 toPort(const glm::dvec3& world, const glm::dmat4& view, const glm::dmat4& projection, int w,
                         int h) {
    const glm::dvec4 clip = projection * view * glm::dvec4(world, 1.0);
    const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
    return {(ndc.x + 1.0) * 0.5 * w, (ndc.y + 1.0) * 0.5 * h};
}

// Largest difference between a row-vector MMatrix and a column-vector GLM matrix of the same transform.
inline double maxDifference(const MMatrix& m, const glm::dmat4& g) {
    double d = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d = std::fmax(d, std::fabs(m(r, c) - g[r][c]));
    return d;
}

}  // namespace glmref
