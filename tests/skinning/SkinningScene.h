#pragma once
// A groom of two clumps with one controller of each kind around them, for the tests that hold for
// every controller.

#include <Eigen/Geometry>
#include <memory>
#include <string>
#include <vector>

#include "SkinningTestSupport.h"
#include "YMavoFur.h"
#include "YMavoSkinning.h"

namespace skintest {

enum class Kind { Curves, Surface, Cage };
std::string kindName(Kind kind);

/// A fur on an 8 x 8 grid with 2 clumps of perSide x perSide strands of 12 vertices, and a
/// controller of the given kind with one control primitive per clump, not yet bound.
struct Scene {
    static constexpr unsigned kGrid = 8;
    Kind kind;
    std::unique_ptr<YMavoFur> fur;
    std::unique_ptr<YMavoSkinning::ControllerInterface> ctrl;
    std::vector<std::uint32_t> clumpIds;
    std::vector<float> controlPoints;  ///< the rest pose of all control points, packed xyz

    explicit Scene(Kind kind, unsigned perSide = 5);
    /// Binds with the clump ids; true when bound.
    bool bind();
    /// Moves the control points (and for curves the fur's surface) rigidly, then updates the
    /// bones and applies the skinning.
    bool moveRigidly(const Eigen::Matrix3f& r, const Eigen::Vector3f& t);
    /// The control points moved by a smooth non-rigid bend.
    std::vector<float> bentPoints(float amount) const;
    bool evaluate(const std::vector<float>& points);
};

}  // namespace skintest
