#pragma once
// The block-tridiagonal solve of the rod solvers; internal, reached by their tests and benchmarks.
#include <orvo/Yvec3.h>

namespace YElasticRods {
namespace detail {

/// Solves M x = y in place for a symmetric block-tridiagonal M of n block rows by block
/// elimination without pivoting. y: n vectors, overwritten with x. M: 9n vectors, for each block
/// row the three columns of A (sub-diagonal), B (diagonal) and C (super-diagonal); overwritten.
/// Returns false, leaving y partly eliminated, when a pivot block is singular or not finite.
bool SolveBlocTridiagonal(Yvec3<double>* y, Yvec3<double>* M, int n);

/// Solves a tridiagonal system (sub-diagonal a, diagonal b, super-diagonal c, right-hand side r,
/// all of n entries; a[0] and c[n-1] unused) by the Thomas algorithm, r becoming the solution.
/// b and r are overwritten. Returns false when a pivot is zero or not finite.
bool SolveTridiagonal(const double* a, double* b, const double* c, double* r, int n);

}  // namespace detail
}  // namespace YElasticRods
