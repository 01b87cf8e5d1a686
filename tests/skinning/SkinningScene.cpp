/*
 * Roots two clumps of strands in a flat grid, gives each one control primitive of the requested
 * kind, and moves those primitives so that the strands follow. The constructor loads the
 * controller's topology and then its rest points; bind() comes next, and evaluate() after that.
 * moveRigidly() and bentPoints() work on copies, so controlPoints stays the rest pose and a motion
 * is measured from it, not from the previous call.
 */
#include "SkinningScene.h"

#include <cmath>

#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "mavotest/QuadGrid.h"

namespace skintest {

std::string kindName(Kind kind) {
    return kind == Kind::Curves ? "Curves" : kind == Kind::Surface ? "Surface" : "Cage";
}

namespace {

// Roots lie within x 1.5 to 3.5 and 4.5 to 6.5, so the clumps stay apart, although the cages of
// radius 1.6 overlap between 3.9 and 4.1.
const float kCentreX[2] = {2.5f, 5.5f};
constexpr float kCentreZ = 4.0f;

}  // namespace

Scene::Scene(Kind k, unsigned perSide) : kind(k), fur(new YMavoFur(nullptr, 12)) {
    setGridSurface(*fur, kGrid, kGrid);
    for (int c = 0; c < 2; ++c) {
        addStrands(*fur,
                   lattice(kCentreX[c] - 1.0f, kCentreX[c] + 1.0f, kCentreZ - 1.0f, kCentreZ + 1.0f, perSide),
                   2.5f);
        // Ids follow the order in which strands are appended: with perSide 5, strands 0 to 24 get
        // clump 0 and 25 to 49 get clump 1.
        clumpIds.insert(clumpIds.end(), perSide * perSide, std::uint32_t(c));
    }
    if (kind == Kind::Curves) {
        auto* curves = new YMavoSkinning::CurvesController;
        const std::size_t counts[2] = {6, 7};
        curves->initializeNumCurves(counts, 2);
        for (int c = 0; c < 2; ++c)
            for (std::size_t k = 0; k < counts[c]; ++k) {
                // f is 1 at the tip, which is 3 high and 0.3 off in x; the bow in z vanishes at
                // both ends.
                const float f = float(k) / float(counts[c] - 1);
                controlPoints.insert(controlPoints.end(), {kCentreX[c] + 0.3f * f * f, 3.0f * f,
                                                           kCentreZ - 0.2f * f * (1.0f - f)});
            }
        ctrl.reset(curves);
    } else if (kind == Kind::Surface) {
        auto* surfaces = new YMavoSkinning::SurfaceController;
        const mavotest::QuadGrid grid(3, 3);
        std::vector<std::uint32_t> sizes, indices;
        std::size_t faces[2];
        for (int c = 0; c < 2; ++c) {
            faces[c] = grid.counts.size();
            sizes.insert(sizes.end(), grid.counts.begin(), grid.counts.end());
            // A 3 x 3 grid has 16 vertices, so the second surface's indices begin at 16;
            // resetPackedSurfaces() rewrites them in place as local ones.
            for (std::uint32_t i : grid.indices) indices.push_back(i + 16u * c);
            for (unsigned z = 0; z <= 3; ++z)
                for (unsigned x = 0; x <= 3; ++x) {
                    const float px = kCentreX[c] - 1.5f + float(x), pz = kCentreZ - 1.5f + float(z);
                    controlPoints.insert(controlPoints.end(), {px, 1.2f + 0.1f * std::sin(px + pz), pz});
                }
        }
        surfaces->resetPackedSurfaces(faces, sizes.data(), indices.data(), 2);
        ctrl.reset(surfaces);
    } else {
        auto* cages = new YMavoSkinning::CageController;
        std::vector<std::uint32_t> all;
        std::size_t tris[2];
        for (int c = 0; c < 2; ++c) {
            std::vector<float> points;
            std::vector<std::uint32_t> t;
            cylinderCage(points, t, kCentreX[c], kCentreZ, 1.6f, -0.4f, 3.2f, 8, 5);
            // Must be read before this cage's points are appended: a cage has 8 * 5 + 2 = 42
            // points, so the second starts at 42.
            const std::uint32_t offset = static_cast<std::uint32_t>(controlPoints.size() / 3);
            for (std::uint32_t& i : t) i += offset;
            tris[c] = t.size() / 3;
            all.insert(all.end(), t.begin(), t.end());
            controlPoints.insert(controlPoints.end(), points.begin(), points.end());
        }
        cages->resetPackedCages(tris, all.data(), 2);
        ctrl.reset(cages);
    }
    ctrl->updateAllControlCVs(controlPoints.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    setFullProfile(*ctrl);
}

bool Scene::bind() {
    ctrl->setClumpIDsForBindings(clumpIds.data());
    const bool ok = ctrl->bindStrands(*fur);
    // Cleared even after a failed bind, so that the controller is not left pointing at clumpIds.
    ctrl->setClumpIDsForBindings(nullptr);
    return ok;
}

bool Scene::evaluate(const std::vector<float>& points) {
    ctrl->updateAllControlCVs(points.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    fur->startUpdatingStrands();
    // A failed bone update skips the skinning, but the strand update is still closed below.
    const bool ok = ctrl->updateBones(*fur, 1.0f) && ctrl->applySkinning(*fur);
    fur->stopUpdatingStrands(2);
    return ok;
}

bool Scene::moveRigidly(const Eigen::Matrix3f& r, const Eigen::Vector3f& t) {
    std::vector<float> moved(controlPoints);
    for (std::size_t i = 0; i < moved.size(); i += 3) {
        const Yvec3<float> p = apply(r, t, Yvec3<float>(moved[i], moved[i + 1], moved[i + 2]));
        moved[i] = p.x, moved[i + 1] = p.y, moved[i + 2] = p.z;
    }
    // Curve frames start from the surface at the curve roots: the surface moves along.
    if (kind == Kind::Curves) moveGridSurface(*fur, kGrid, kGrid, r, t);
    return evaluate(moved);
}

std::vector<float> Scene::bentPoints(float amount) const {
    std::vector<float> bent(controlPoints);
    for (std::size_t i = 0; i < bent.size(); i += 3) {
        const float y = bent[i + 1];
        // Points at y = 0 stay put; at y = 3 an amount of 0.8 shifts x by 0.8 * 9 * 0.2 = 1.44.
        bent[i] += amount * y * y * 0.2f;
        bent[i + 2] += amount * std::sin(y) * 0.3f;
    }
    return bent;
}

}  // namespace skintest
