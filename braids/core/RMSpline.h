#pragma once
// Curves over a triangle mesh between two points: the initial curve every such curve starts from
// (an A* vertex path between the ends resampled evenly by arc length) and the rigid transport
// between two samples' surface frames that the covariant second differences of the mesh splines
// are taken with. The scalp draws its guide curves on the head with these.
#include <cstddef>
#include <vector>

namespace orvo::trelix {

struct Mesh;
struct BVH;

/// Scratch and surface of the mesh curves; one thread at a time per builder.
struct RMSplineBuilder;

RMSplineBuilder* RMSplineBuilderMake();
/// Frees the builder; null is ignored.
void RMSplineBuilderDelete(RMSplineBuilder* builder);
/// Keeps references to the mesh and its triangle hierarchy (not owned); set again whenever either
/// is replaced or rebuilt. The path search needs the mesh's edge data: without it every initial
/// curve is straight. A null builder is ignored.
void RMSplineBuilderSetSurface(RMSplineBuilder* builder, const Mesh& mesh, const BVH& bvh);

/// n samples of the initial curve from p0 to p1: the edge path between the mesh vertices nearest
/// to the ends' closest triangles, from p0 over the path's vertices to p1, at evenly spaced arc
/// lengths. Without a path (or a surface, or with a polyline of length 0) the samples run straight
/// from p0 to p1. n = 1 writes p0; a null builder writes nothing.
void ComputeRMGeodesic(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                       const double p1[3]);

/// The mesh spline with fixed end points and end tangents (derivatives over a parameter running
/// from 0 to 1): the initial curve improved by 25 passes of the least-squares covariant second
/// difference, each pass's frames frozen at the current samples. Below 5 samples the initial
/// curve is returned. A null builder writes nothing.
void ComputeRMCubicHermiteSpline(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                                 const double d0[3], const double p1[3], const double d1[3]);
/// The same with the first two and the last two samples of the initial curve held; `a` and `b`
/// are not read.
void ComputeRMCubicSpline(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                          const double p1[3], const double a[3], const double b[3]);

struct SparseSystem;

namespace rmdetail {

/// The system A x + b = 0 of the negated discrete covariant Laplacian of n samples: each sample's
/// neighbours carried into its frame by ComputeTransport; first differences at the ends. Below
/// 3 samples the system has 3n empty rows.
void InitializeLaplacian1D(SparseSystem& system, std::vector<double>& rhs, const double (*points)[3], std::size_t n,
                           const Mesh& mesh, const BVH& bvh);

/// The rigid transport T(x) = R x + t that carries sample q's surface frame onto sample c's: both
/// lifted to their mean height above the mesh, q laid down in c's tangent plane at their distance
/// (or, for normals more than 60 degrees apart, turned about the axis across both normals).
void ComputeTransport(double R[3][3], double t[3], const double c[3], const double q[3], const Mesh& mesh,
                      const BVH& bvh);

}  // namespace rmdetail

}  // namespace orvo::trelix
