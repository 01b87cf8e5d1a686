// Rotation edits of a transformation matrix hand back the matrix, so they chain; checked against Eigen.
#include <gtest/gtest.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <Eigen/Geometry>
#include <cmath>

namespace {

TEST(TransformationChainTest, RotateToThenByChainsAndComposesInTransformSpace) {
    const double a = std::acos(-1.0) / 6, b = std::acos(-1.0) / 4;
    MTransformationMatrix tm;
    MTransformationMatrix& chained =
        tm.rotateTo(MQuaternion(a, MVector::xAxis)).rotateBy(MQuaternion(b, MVector::zAxis), MSpace::kTransform);
    EXPECT_EQ(&chained, &tm);
    // Row vectors: first about X, then about Z, so the column form is Rz * Rx, transposed.
    const Eigen::Matrix3d expected = (Eigen::AngleAxisd(b, Eigen::Vector3d::UnitZ()) *
                                      Eigen::AngleAxisd(a, Eigen::Vector3d::UnitX()))
                                         .toRotationMatrix()
                                         .transpose();
    const MMatrix m = tm.asRotateMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m(r, c), expected(r, c), 1e-12) << r << "," << c;
    EXPECT_EQ(&tm.setRotationOrientation(MQuaternion()), &tm);
}

}  // namespace
