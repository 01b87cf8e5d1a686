#pragma once
// Test control of the Maya host layer: the work of measuring NURBS curves.
namespace mayasim {

// The estimates of one knot span's length (five-point quadratures) that measuring curves (their
// length, a parameter from a length) has made in this process so far.
unsigned long long nurbsLengthEstimates();

}  // namespace mayasim
