/*
 * Finds the render camera through the stage's render settings and uses it to supply time samples,
 * matrices, shutter offsets and strand culling. The constructor resolves settings, then camera,
 * then the camera's transform query, and a failure at one step passes on as an invalid prim that
 * the methods detect through hasCamera. Both culling methods add marks to a caller's bit array, so
 * one array can gather the results of both. They run over the strands in parallel and share the
 * atomic marking helper.
 */
#include "procedural/MavoCameraQuery.h"

#include <YMavoAffineMatrix.h>
#include <YMavoStrand.h>
#include <pxr/base/gf/camera.h>
#include <pxr/base/gf/frustum.h>
#include <pxr/base/gf/matrix4f.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdRender/settings.h>
#include <pxr/usd/usdRender/settingsBase.h>

#include <cmath>

#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoCameraUtils {

UsdPrim GetRenderSettingsPrim(const UsdStageWeakPtr& stage) {
    if (!stage) return UsdPrim();
    const UsdRenderSettings own = UsdRenderSettings::GetStageRenderSettings(stage);
    if (own) return own.GetPrim();
    const UsdPrim render = stage->GetPrimAtPath(SdfPath("/Render"));
    if (!render.IsValid()) return UsdPrim();
    for (const TfToken& name : render.GetAllChildrenNames()) {
        const UsdPrim child = render.GetChild(name);
        // USD's default child predicate: active, loaded, defined, not abstract.
        if (!child.IsValid() || !child.IsActive() || !child.IsDefined() || child.IsAbstract()) continue;
        if (UsdRenderSettingsBase(child)) return child;
    }
    return UsdPrim();
}

UsdPrim GetCurrentCameraPrim(const UsdPrim& renderSettings) {
    // An invalid prim gives an invalid schema object, so a stage without render settings ends here
    // with no camera instead of an error.
    const UsdRenderSettingsBase settings(renderSettings);
    if (!settings) return UsdPrim();
    SdfPathVector targets;
    const UsdRelationship rel = settings.GetCameraRel();
    if (!rel || !rel.GetTargets(&targets)) return UsdPrim();
    // Targets that name no existing prim are passed over, so a stale first target does not hide a
    // usable second one.
    for (const SdfPath& path : targets) {
        const UsdPrim prim = renderSettings.GetStage()->GetPrimAtPath(path);
        if (prim.IsValid()) return prim;
    }
    return UsdPrim();
}

}  // namespace MavoCameraUtils

// Each member is built from the one before it. Initialisation follows the declaration order in the
// class, so reordering the members there would read a prim that is not yet constructed.
MavoCameraQuery::MavoCameraQuery(const UsdStageWeakPtr& stage)
    : renderSettingsPrim(MavoCameraUtils::GetRenderSettingsPrim(stage)),
      cameraPrim(MavoCameraUtils::GetCurrentCameraPrim(renderSettingsPrim)),
      cameraXform(cameraPrim) {}

bool MavoCameraQuery::cameraIsTimeVarying() const {
    return hasCamera() && cameraXform.mightBeTimeVarying();
}

bool MavoCameraQuery::getTimeSamples(std::vector<double>& samples, const GfInterval& interval) const {
    if (!hasCamera()) return false;
    samples.clear();
    const MavoXformQuery::Stack& stack = cameraXform.stack;
    const std::size_t walk = cameraXform.walkLength();
    std::vector<double> scratch;
    for (std::size_t k = 0; k < walk; ++k) {
        scratch.clear();
        // Walks the stack from its last entry backwards, so walkLength must not exceed the stack
        // size or the index would wrap. A failed read returns false with the samples merged so far
        // left in place.
        if (!stack[stack.size() - 1 - k].GetTimeSamplesInInterval(interval, &scratch)) return false;
        MavoUtils::MergeTimeSamples(samples, scratch);
    }
    return true;
}

bool MavoCameraQuery::getViewProjMatrix(GfMatrix4d& view, GfMatrix4d& projection, UsdTimeCode time) const {
    if (!hasCamera()) return false;
    const GfFrustum frustum = UsdGeomCamera(cameraPrim).GetCamera(time).GetFrustum();
    view = frustum.ComputeViewMatrix();
    projection = frustum.ComputeProjectionMatrix();
    return true;
}

bool MavoCameraQuery::getShutterValues(double& open, double& close, UsdTimeCode time) const {
    if (!hasCamera()) return false;
    const UsdGeomCamera camera(cameraPrim);
    const UsdAttribute openAttr = camera.GetShutterOpenAttr(), closeAttr = camera.GetShutterCloseAttr();
    if (!openAttr || !openAttr.Get(&open, time)) return false;
    if (!closeAttr || !closeAttr.Get(&close, time)) return false;
    const UsdAttribute instant = UsdRenderSettingsBase(renderSettingsPrim).GetInstantaneousShutterAttr();
    bool instantaneous = false;
    // With open -0.25 and close 0.25, an instantaneous shutter returns -0.25 for both, which
    // leaves a shutter of no width. The flag is read at the default time, and an unreadable flag
    // counts as off.
    if (instant && instant.Get(&instantaneous, UsdTimeCode::Default()) && instantaneous) close = open;
    return true;
}

namespace {

void markStrand(std::vector<std::uint64_t>& bits, std::size_t i) {
    // Neighbouring threads may share a word at the border of their runs.
    __atomic_fetch_or(&bits[i / 64], std::uint64_t(1) << (i % 64), __ATOMIC_RELAXED);
}

}  // namespace

bool MavoCameraQuery::updateFrustumCulledStrands(std::vector<std::uint64_t>& bits,
                                                 const YMavoStrand* const* strands, std::size_t count,
                                                 const GfMatrix4d& xform, UsdTimeCode time,
                                                 float planeOffset) const {
    GfMatrix4d view, projection;
    if (!getViewProjMatrix(view, projection, time)) return false;
    // Gf matrices act on row vectors, so the leftmost factor applies first: strand space to world,
    // to view, to clip space.
    const GfMatrix4f c(xform * view * projection);
    float m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = c[r][k];
    // Marks already present are kept and this method does not clear any, so a caller wanting a
    // fresh selection must empty the array first. Rounding up gives 70 strands two words.
    bits.resize((count + 63) / 64, 0);
    // The first strand's vertex count is used for the whole set, so the strands must all have at
    // least that many vertices. An empty set must not touch strands[0].
    const std::size_t n = count == 0 ? 0 : strands[0]->numVertices();
    const float side = 1.0f + planeOffset;
    const long total = static_cast<long>(count);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < total; ++i) {
        const Yvec3<float>* p = strands[i]->vertices();
        bool inside = false;
        for (std::size_t v = 0; v < n && !inside; ++v) {
            const float x = p[v].x, y = p[v].y, z = p[v].z;
            const float cx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
            const float cy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
            const float cz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
            const float cw = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
            // Tests in clip space without dividing by cw. The offset widens the sides but not near
            // and far: with planeOffset 0.1, cw 10 and cx 10.5, 11 > 10.5 passes where 10 would
            // not. The last test also demands a positive cw, which rejects points behind a
            // perspective camera.
            inside = side * cw > std::fabs(cx) && side * cw > std::fabs(cy) && cw > std::fabs(cz);
        }
        if (!inside) markStrand(bits, std::size_t(i));
    }
    return true;
}

bool MavoCameraQuery::updateBackfaceCulledStrands(std::vector<std::uint64_t>& bits,
                                                  const YMavoStrand* const* strands, std::size_t count,
                                                  const GfMatrix4d& xform, UsdTimeCode time,
                                                  float minFaceAngle) const {
    GfMatrix4d view, projection;
    if (!getViewProjMatrix(view, projection, time)) return false;
    // The last row of the inverse is the eye position in the strands' own space, so roots and
    // normals can be compared without transforming them.
    const GfMatrix4d e = (xform * view).GetInverse(nullptr, 0.0);
    const float cx = float(e[3][0] / e[3][3]), cy = float(e[3][1] / e[3][3]), cz = float(e[3][2] / e[3][3]);
    // An angle of 60 gives 0.5: a root normal 45 degrees from the viewing direction has cosine
    // 0.707 and is marked, one at 75 degrees has 0.259 and is kept.
    const float k = std::cos(minFaceAngle * 0.017453292f);
    bits.resize((count + 63) / 64, 0);
    const long total = static_cast<long>(count);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < total; ++i) {
        const Yvec3<float>& r = strands[i]->vertices()[0];
        const float dx = r.x - cx, dy = r.y - cy, dz = r.z - cz;
        // The tiny term keeps a root lying exactly at the eye from dividing zero by zero; its
        // direction becomes zero instead of NaN.
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz) + 1.17549435e-38f;
        const Yvec3<float>& nrm = strands[i]->rootSubdMatrix().yAxis;
        if ((dx / len) * nrm.x + (dy / len) * nrm.y + (dz / len) * nrm.z > k)
            markStrand(bits, std::size_t(i));
    }
    return true;
}
