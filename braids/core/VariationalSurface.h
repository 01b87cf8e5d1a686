#pragma once
// The smoothest tube surface between fixed end rings: the rings between two given rings at each end
// minimise the squared five-point Laplacian of the ring grid. The system of one tube shape is built,
// renumbered, reduced and factored once; each fit only gathers the boundary and solves.
#include <cstddef>
#include <cstdint>

namespace orvo::trelix {

/// Fits the inner rings of a tube of ring size n from two fixed rings at each end. One builder
/// serves one thread at a time.
class VariationalSurfaceBuilder {
public:
    VariationalSurfaceBuilder();
    ~VariationalSurfaceBuilder();
    VariationalSurfaceBuilder(const VariationalSurfaceBuilder&) = delete;
    VariationalSurfaceBuilder& operator=(const VariationalSurfaceBuilder&) = delete;

    /// Prepares ring size n, m inner rings, point spacing a and ring spacing b. The same four values
    /// as the prepared ones (exact comparison) keep the prepared system. A ring size below 2, or a
    /// tube whose point count overflows, leaves the builder unprepared (fits write nothing).
    void setTubeAttributes(std::uint64_t n, std::uint64_t m, double a, double b);
    /// Writes the m * n points of the inner rings, ring after ring. innerStart is ring 1, outerStart
    /// ring 0, innerEnd ring m + 2 and outerEnd ring m + 3, n points each.
    void fitBiharmonicSurface(double (*out)[3], const double (*innerStart)[3], const double (*outerStart)[3],
                              const double (*innerEnd)[3], const double (*outerEnd)[3]);

private:
    struct Data;
    Data* m_data;
};

/// Writes the natural indices (row * stride + column) of rows [r0, r1) and columns [c0, c1) in a
/// nested-dissection order: the two parts a two-line separator divides come before it. Returns
/// the number written.
std::uint64_t PermuteRectanglePatch(std::uint64_t* out, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                                    std::uint32_t c1, std::uint32_t stride);
/// The same order for rings [r0, r1) of ring size n, whose columns are cyclic.
std::uint64_t PermuteCylinderSection(std::uint64_t* out, std::uint32_t r0, std::uint32_t r1, std::uint32_t n);

/// Debug writer: the tube as Wavefront OBJ vertices and quads. innerStart and innerEnd may be null
/// (no rings at that end); outerStart and outerEnd are used only with them. Silent when the file
/// cannot be opened.
void ExportOBJ(const char* path, const double (*inner)[3], const double (*innerStart)[3],
               const double (*outerStart)[3], const double (*innerEnd)[3], const double (*outerEnd)[3], std::uint64_t n,
               std::uint64_t m);

}  // namespace orvo::trelix
