#pragma once

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class YMavoDebrisSubdKit;
class YMavoStrand;

/// How an instance follows its strand: moved as a whole, or bent along it. Any other value only
/// records the style and position when shaping.
enum YMavoDebrisDeformationStyle : std::int32_t { YMavoDebrisRigid = 0, YMavoDebrisFlexible = 1 };

/// One named extra value a particle carries into its instance.
class YMavoGTOChannelPrimvar {
public:
    enum Type : std::int32_t { Unset = 0, Integer = 1, Float = 2, FloatTriple = 3 };

    YMavoGTOChannelPrimvar() = default;
    YMavoGTOChannelPrimvar(const std::string& name, const Yvec3<float>& value);
    YMavoGTOChannelPrimvar(const std::string& name, float value);
    /// The integer is kept converted to float.
    YMavoGTOChannelPrimvar(const std::string& name, int value);

    std::int32_t& type() { return m_type; }
    std::int32_t type() const { return m_type; }
    std::string& name() { return m_name; }
    const std::string& name() const { return m_name; }
    std::vector<float>& values() { return m_values; }
    const std::vector<float>& values() const { return m_values; }
    std::size_t size() const { return m_values.size(); }

private:
    std::int32_t m_type = Unset;
    std::string m_name;
    std::vector<float> m_values;
};

/// The particle record of one instance: what a particle file says about it and the strand frame
/// it was last placed in.
class YMavoDebrisInstanceGTOData {
public:
    /// Bits of presenceFlags.
    enum PresenceBits : unsigned char { HasTPosition = 0x1, HasStrandDebrisID = 0x2 };

    /// Takes the next particle id of the process-wide counter.
    YMavoDebrisInstanceGTOData();

    /// The next particle id to hand out. It only grows, and stops at the largest int32: past
    /// that, new records share the last id instead of wrapping into negative ids.
    static std::int32_t nextParticleID() { return s_nextParticleID.load(std::memory_order_relaxed); }
    /// Raises the counter above `id` (a file's id); a lower id leaves it alone.
    static void reserveParticleID(std::int32_t id);

    std::int32_t particleID;
    Yvec3<float> offset{0.0f, 0.0f, 0.0f};
    /// Rows X axis, Y axis, Z axis, position; written by rigid shaping.
    Yhmat3<float> frame;
    Yvec3<float> scalePP{1.0f, 1.0f, 1.0f};
    float tPosition = 0.0f;
    std::int32_t strandDebrisID = 0;
    unsigned char presenceFlags = 0;
    std::vector<YMavoGTOChannelPrimvar> channels;

private:
    static std::int32_t takeParticleID();
    static std::atomic<std::int32_t> s_nextParticleID;
};

/// One prototype placed on one strand. The strand and prototype are borrowed: the debris that
/// holds the instance keeps them valid (prototypes are never cleared without the instances, and
/// instances of strands that are gone are dropped when the debris re-places).
class YMavoDebrisInstance {
public:
    YMavoDebrisInstance(int strandID, int strandDebrisID, int prototypeID, YMavoStrand* strand,
                        YMavoDebrisSubdKit* prototype, const YMavoDebrisInstanceGTOData* record);
    /// A copy takes a particle id for its own default record first, as every record does.
    YMavoDebrisInstance(const YMavoDebrisInstance& other);
    YMavoDebrisInstance& operator=(const YMavoDebrisInstance& other) = default;
    YMavoDebrisInstance(YMavoDebrisInstance&& other) noexcept = default;
    YMavoDebrisInstance& operator=(YMavoDebrisInstance&& other) noexcept = default;
    ~YMavoDebrisInstance() = default;

    /// What shaping many instances can share: the per-vertex frames of one strand (filled by the
    /// first rigid instance) and, for flexible instances, the level-1 normals of each prototype.
    struct ShapingCache {
        std::vector<Yvec3<float>> xVectors;
        std::vector<Yvec3<float>> tangents;
        bool framesValid = false;
        const std::vector<std::pair<const YMavoDebrisSubdKit*, std::vector<Yvec3<float>>>>* prototypeNormals =
            nullptr;
    };

    /// Puts the instance on its strand in `style`, at tPosition (a fraction of the strand; a
    /// position from the particle record wins), turned by `rotation` (degrees about X, then Y,
    /// then Z) and scaled by `scale` times the record's scalePP. Rigid instances take the
    /// strand's frame at their vertex (useLocalRotations) or its root frame; rootXVector, when
    /// given, starts the frame transport instead of the surface's texture direction.
    void shapeToStrand(YMavoDebrisDeformationStyle style, float tPosition, const Yvec3<float>& rotation,
                       const Yvec3<float>& scale, const Yvec3<float>* rootXVector, bool useLocalRotations);
    /// As above, with what `cache` holds; its frames must be those of this strand and root X vector.
    void shapeToStrand(YMavoDebrisDeformationStyle style, float tPosition, const Yvec3<float>& rotation,
                       const Yvec3<float>& scale, const Yvec3<float>* rootXVector, bool useLocalRotations,
                       ShapingCache& cache);

    int strandID() const { return m_strandID; }
    int strandDebrisID() const { return m_strandDebrisID; }
    int prototypeID() const { return m_prototypeID; }
    YMavoDebrisDeformationStyle deformationStyle() const { return m_deformationStyle; }
    float vertexID() const { return m_vertexID; }
    const Yhmat3<float>& transformMat() const { return m_transformMat; }
    const YMavoDebrisInstanceGTOData& gtoData() const { return m_gtoData; }
    /// Writable for readers that learn part of the record only once the instance is placed.
    YMavoDebrisInstanceGTOData& gtoData() { return m_gtoData; }
    YMavoDebrisSubdKit*& prototypeSubdKit() { return m_prototypeSubdKit; }
    const YMavoDebrisSubdKit* prototypeSubdKit() const { return m_prototypeSubdKit; }
    YMavoStrand*& strand() { return m_strand; }
    const YMavoStrand* strand() const { return m_strand; }

    /// Level-1 points of the prototype; 0 without one.
    std::uint32_t numFlexibleVertices() const;
    std::uint32_t numFlexibleNormals() const { return numFlexibleVertices(); }
    /// The bent level-1 points and their normals of a flexible instance; null otherwise.
    const Yvec3<float>* getFlexibleDebrisVertices() const;
    const Yvec3<float>* getFlexibleDebrisNormals() const;
    /// The whole flexible buffer: the points, then the normals.
    const std::vector<Yvec3<float>>& flexibleDebrisVertices() const { return m_flexibleDebrisVertices; }

private:
    void shapeRigid(float tPosition, const Yvec3<float>& rotation, const Yvec3<float>& scale,
                    const Yvec3<float>* rootXVector, bool useLocalRotations, ShapingCache& cache);
    void shapeFlexible(float tPosition, const Yvec3<float>& rotation, const Yvec3<float>& scale,
                       const ShapingCache& cache);

    std::int32_t m_strandID;
    std::int32_t m_strandDebrisID;
    std::int32_t m_prototypeID;
    YMavoStrand* m_strand;
    YMavoDebrisSubdKit* m_prototypeSubdKit;
    float m_vertexID = -1.0f;
    YMavoDebrisDeformationStyle m_deformationStyle = YMavoDebrisRigid;
    Yhmat3<float> m_transformMat;
    YMavoDebrisInstanceGTOData m_gtoData;
    std::vector<Yvec3<float>> m_flexibleDebrisVertices;
};
