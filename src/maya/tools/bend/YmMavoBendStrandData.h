#pragma once

// What one bend stroke remembers of a strand from the first drag that touched it: the weight applied
// last, the stroke's random angles (drawn once and then reused), and the strand's shape at that touch.

#include <orvo/Yvec3.h>

#include <algorithm>
#include <cstddef>
#include <memory>

/// A run of values a record reads, held either by the record itself or by its command's shape storage.
template <class T>
struct YmMavoBendArray {
    T* values = nullptr;
    std::size_t count = 0;

    T* data() const { return values; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) const { return values[i]; }
    T* begin() const { return values; }
    T* end() const { return values + count; }
};

struct YmMavoBendStrandData {
    /// An angle still holding this has not been drawn yet.
    static constexpr double kUnset = 100000.0;

    double weight = 0.0;
    double bendAngle = kUnset;
    bool tangentRotationDone = false;
    double tangentRotationAngle = kUnset;
    bool tangentBendDone = false;
    double tangentBendAngle = kUnset;
    bool affected = false;
    double polarAngle = kUnset;
    double follicleAngle = kUnset;
    YmMavoBendArray<float> segmentLengths;
    YmMavoBendArray<Yvec3<float>> originalPositions;

    YmMavoBendStrandData() = default;
    YmMavoBendStrandData(YmMavoBendStrandData&&) noexcept = default;
    YmMavoBendStrandData& operator=(YmMavoBendStrandData&&) noexcept = default;
    /// A copy holds a shape of its own where the original held its own, else reads the same storage.
    YmMavoBendStrandData(const YmMavoBendStrandData& other) { *this = other; }
    YmMavoBendStrandData& operator=(const YmMavoBendStrandData& other);

    /// Bytes of shape storage one record of a strand of `count` vertices takes (a multiple of 16, so that
    /// records laid one after another keep their positions 16-byte aligned).
    static constexpr std::size_t shapeBytes(std::size_t count) {
        return (count * sizeof(Yvec3<float>) + (count > 0 ? count - 1 : 0) * sizeof(float) + 15) & ~std::size_t(15);
    }
    /// A fresh record of a strand's current shape: every angle unset, both done-flags clear; it holds its
    /// shape itself.
    static YmMavoBendStrandData fromStrand(const Yvec3<float>* positions, std::size_t count, double weight);
    /// The same record with its shape in `storage` (shapeBytes(count) bytes, 16-byte aligned), which the
    /// caller keeps for as long as the record.
    static YmMavoBendStrandData fromStrand(const Yvec3<float>* positions, std::size_t count, double weight,
                                           unsigned char* storage);

private:
    std::unique_ptr<unsigned char[]> m_ownShape;
};

inline YmMavoBendStrandData& YmMavoBendStrandData::operator=(const YmMavoBendStrandData& other) {
    if (this == &other) return *this;
    weight = other.weight;
    bendAngle = other.bendAngle;
    tangentRotationDone = other.tangentRotationDone;
    tangentRotationAngle = other.tangentRotationAngle;
    tangentBendDone = other.tangentBendDone;
    tangentBendAngle = other.tangentBendAngle;
    affected = other.affected;
    polarAngle = other.polarAngle;
    follicleAngle = other.follicleAngle;
    segmentLengths = other.segmentLengths;
    originalPositions = other.originalPositions;
    m_ownShape.reset();
    if (other.m_ownShape) {
        const std::size_t count = other.originalPositions.size();
        m_ownShape.reset(new unsigned char[shapeBytes(count)]);
        std::copy_n(other.m_ownShape.get(), shapeBytes(count), m_ownShape.get());
        originalPositions.values = reinterpret_cast<Yvec3<float>*>(m_ownShape.get());
        segmentLengths.values = reinterpret_cast<float*>(m_ownShape.get() + count * sizeof(Yvec3<float>));
    }
    return *this;
}
