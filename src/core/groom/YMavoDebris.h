#pragma once

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YMavoDebrisInstance.h"
#include "YMavoDebrisSubdKit.h"

class YMavoFur;
class YMavoRand48;
namespace Yprop {
class Particles;
class PropertyContainer;
}  // namespace Yprop

/// The debris of one fur: prototype meshes instanced along its strands, the instances grouped by
/// strand, and the limits between which each instance's position, rotation and scale are drawn.
///
/// Every random value of an instance comes from its own generator seeded with
/// uniqueSeed(strandID, strandDebrisID) = strandID ^ strandDebrisID ^ seed: stored grooms and
/// renders rely on that formula, so an instance keeps its look whenever it is re-placed and two
/// runs with one seed place the same debris. The generator is the POSIX 48-bit one, held locally:
/// the process-wide rand48 sequence is neither read nor reseeded, and several debris objects (or
/// several furs) may place at the same time.
class YMavoDebris {
public:
    /// Where the Maya debris node takes its instances from.
    enum InputMode : std::int32_t { PeltMesh = 0, ManualEdits = 1, AllStrands = 2, ParticleFile = 3 };

    using InstanceMap = std::map<std::int32_t, std::vector<YMavoDebrisInstance>>;

    /// Entries of the scale table: 64 equally likely intervals.
    static constexpr int ScaleRampTableSize = 65;

    /// Not bound to a fur.
    YMavoDebris();
    /// Bound to `fur`, which owns it (YMavoFur::createDebris).
    explicit YMavoDebris(const YMavoFur* fur);
    /// Deletes every prototype.
    ~YMavoDebris();
    YMavoDebris(const YMavoDebris&) = delete;
    YMavoDebris& operator=(const YMavoDebris&) = delete;

    // ---- Settings ----
    /// Keeps the folder when it can be opened as a directory; else reports it and keeps the old one.
    bool setInstanceGeometryOBJDirectoryPath(const std::string& folder);
    std::string instanceGeometryOBJDirectoryPath() const { return m_instanceGeometryOBJDirectoryPath; }
    const YMavoFur* fur() const { return m_fur; }
    YMavoDebrisDeformationStyle& deformationStyle() { return m_deformationStyle; }
    YMavoDebrisDeformationStyle deformationStyle() const { return m_deformationStyle; }
    std::int64_t& seed() { return m_seed; }
    std::int64_t seed() const { return m_seed; }
    float& scaleMultiplier() { return m_scaleMultiplier; }
    bool& useLocalRotations() { return m_useLocalRotations; }
    float& renderDensity() { return m_renderDensity; }

    /// Limit pairs; draws interpolate between them in either order.
    void yPositionLimits(float min, float max) { m_yPositionMin = min, m_yPositionMax = max; }
    void xRotationLimits(float min, float max) { m_xRotationMin = min, m_xRotationMax = max; }
    void yRotationLimits(float min, float max) { m_yRotationMin = min, m_yRotationMax = max; }
    void zRotationLimits(float min, float max) { m_zRotationMin = min, m_zRotationMax = max; }
    void scaleLimits(float min, float max) { m_minScale = min, m_maxScale = max; }
    void xScaleLimits(float min, float max) { m_xScaleMin = min, m_xScaleMax = max; }
    void yScaleLimits(float min, float max) { m_yScaleMin = min, m_yScaleMax = max; }
    void zScaleLimits(float min, float max) { m_zScaleMin = min, m_zScaleMax = max; }
    float yPositionMin() const { return m_yPositionMin; }
    float yPositionMax() const { return m_yPositionMax; }
    float xRotationMin() const { return m_xRotationMin; }
    float xRotationMax() const { return m_xRotationMax; }
    float yRotationMin() const { return m_yRotationMin; }
    float yRotationMax() const { return m_yRotationMax; }
    float zRotationMin() const { return m_zRotationMin; }
    float zRotationMax() const { return m_zRotationMax; }
    float minScale() const { return m_minScale; }
    float maxScale() const { return m_maxScale; }
    float xScaleMin() const { return m_xScaleMin; }
    float xScaleMax() const { return m_xScaleMax; }
    float yScaleMin() const { return m_yScaleMin; }
    float yScaleMax() const { return m_yScaleMax; }
    float zScaleMin() const { return m_zScaleMin; }
    float zScaleMax() const { return m_zScaleMax; }

    /// Control points of the scale-weight ramp as text, triples of position, value and
    /// interpolation (0 constant, 1 linear, 2 smooth, 3 spline) read until a number fails.
    /// Text naming a value that is not finite ("nan", "inf", an overflow) is refused with a
    /// message and the table stays as it was. Returns whether the table was rebuilt.
    bool scaleWeights(const std::string& text);
    /// The points (value, position, interpolation) of such text, read the same way: numbers until
    /// one fails, in threes, a trailing one or two dropped.
    static std::vector<Yvec3<float>> scaleWeightPoints(const std::string& text);
    /// The same from points (value, position, interpolation); no points means a flat ramp.
    bool scaleWeights(const Yvec3<float>* points, std::size_t count);
    /// The inverse cumulative distribution of the ramp, 65 entries from 0 to 1.
    const float* scaleRampTable() const { return m_scaleRampTable; }
    /// A fraction in [0, 1) distributed as the ramp says, from one lrand48 draw of `random`.
    float randomScaleRamp(YMavoRand48& random) const;

    // ---- Prototypes ----
    /// Clears prototypes and instances; false when no folder is set, else loadDebrisPrototypesFromOBJs().
    bool loadDebrisPrototypes();
    /// One prototype per regular file of the folder whose name ends in ".obj", ".OBJ" or ".Obj",
    /// in name order (so every machine picks the same prototypes for one seed), its surface and
    /// box read from the file (a file that cannot be read gives an empty prototype, with a
    /// warning). False when the folder cannot be opened; true, with a warning, when it holds no
    /// such file.
    bool loadDebrisPrototypesFromOBJs();
    /// Deletes all prototypes and then all instances, which point at them.
    void clearPrototypesAndInstances();
    const std::vector<YMavoDebrisSubdKit*>& prototypeSubdKits() const { return m_prototypeSubdKits; }
    /// Loaders append here; the debris deletes what the list holds.
    std::vector<YMavoDebrisSubdKit*>& editPrototypeSubdKits() { return m_prototypeSubdKits; }

    // ---- Instances ----
    /// Adds instance (strandID, strandDebrisID) drawn from the seed, shaped when `shape`, with a
    /// copy of `record` when given. False, nothing changed, for a disabled strand or without
    /// prototypes. The index is not checked for being free.
    bool addDebrisInstanceToStrand(int strandID, int strandDebrisID, YMavoStrand& strand, bool shape,
                                   const YMavoDebrisInstanceGTOData* record);
    /// The same at the next per-strand index.
    bool addDebrisInstanceToStrand(int strandID, YMavoStrand& strand, bool shape,
                                   const YMavoDebrisInstanceGTOData* record);
    /// Removes the strand's last instance (and its entry once empty); false without an entry.
    bool removeLastDebrisInstanceFromStrand(int strandID);
    std::size_t numDebrisInstancesOnStrand(int strandID) const;
    /// Instances on the fur's strands 0 to numStrands - 1.
    std::size_t numDebrisInstancesOnAllStrands() const;
    const InstanceMap& debrisInstanceMap() const { return m_debrisInstanceMap; }
    InstanceMap& debrisInstanceMap() { return m_debrisInstanceMap; }
    void clearDebrisInstances() { m_debrisInstanceMap.clear(); }

    /// Re-draws the instance's position, rotation and scale (keeping its prototype) and shapes it.
    void updateDebrisInstance(YMavoDebrisInstance& instance, const Yvec3<float>* rootXVector);
    /// Re-places every instance on its strand after the strands changed. Instances whose strand
    /// index no longer names a strand of the fur are dropped, never shaped. Strands are shaped in
    /// parallel (OpenMP); the result does not depend on the thread count.
    void updateDebrisInstancesOnAllStrands();
    /// Whether the instance renders: its first draw lies below renderDensity.
    bool debrisInstanceIsRenderable(const YMavoDebrisInstance& instance) const;

    /// strandID ^ strandDebrisID ^ seed.
    long uniqueSeed(long strandID, long strandDebrisID) const { return strandID ^ strandDebrisID ^ m_seed; }
    /// The instance's prototype, position along the strand, rotation (degrees) and scale; needs at
    /// least one prototype.
    void randomTransformation(int strandID, int strandDebrisID, int& prototypeID, float& tPosition,
                              Yvec3<float>& rotation, Yvec3<float>& scale) const;

    /// Writes a text listing with per-strand hashes of the instances (for comparing runs).
    void dumpDebrisDataToFile(const char* path, const char* entry) const;

    // ---- Particle files (YMavoDebris_Particles.cpp) ----
    /// Adds one shaped rigid instance per particle of the file's first particle object (PDC by
    /// the name's ending, else PDB), with the named extra channels. The bool has no effect.
    bool readInstancesFromGTOFile(const std::string& path, const std::set<std::string>* channelNames, bool);
    /// The same from a particle object already read; `path` only names it in messages.
    bool readInstancesFromParticles(const Yprop::Particles& particles, const std::string& path,
                                    const std::set<std::string>* channelNames);
    /// The particle object of the instances on the fur's strands (one particle each, in strand
    /// order), named "particles" with protocol "particle".
    std::unique_ptr<Yprop::PropertyContainer> buildParticleObject() const;
    /// There is no particle file writer: builds the object, reports that nothing was written and
    /// returns false.
    bool writeInstancesToGTOFile(const std::string& path) const;
    /// The strand indices a particle file names ("strandID", else "id"); empty when unreadable.
    static std::set<std::int32_t> ReadOnlyStrandIDsFromGTOFile(const std::string& path);

private:
    void drawTransformation(YMavoRand48& random, int& prototypeID, float& tPosition, Yvec3<float>& rotation,
                            Yvec3<float>& scale) const;
    void updateStrandInstances(std::vector<YMavoDebrisInstance>& instances,
                               const YMavoDebrisInstance::ShapingCache& shared);

    std::vector<YMavoDebrisSubdKit*> m_prototypeSubdKits;
    InstanceMap m_debrisInstanceMap;
    std::string m_instanceGeometryOBJDirectoryPath;
    const YMavoFur* m_fur = nullptr;
    YMavoDebrisDeformationStyle m_deformationStyle = YMavoDebrisRigid;
    std::int64_t m_seed;
    float m_yPositionMin = 0.5f, m_yPositionMax = 1.0f;
    float m_xRotationMin = 0.0f, m_xRotationMax = 0.0f;
    float m_yRotationMin = 0.0f, m_yRotationMax = 0.0f;
    float m_zRotationMin = 0.0f, m_zRotationMax = 0.0f;
    float m_minScale = 1.0f, m_maxScale = 1.0f;
    float m_scaleMultiplier = 1.0f;
    float m_xScaleMin = 1.0f, m_xScaleMax = 1.0f;
    float m_yScaleMin = 1.0f, m_yScaleMax = 1.0f;
    float m_zScaleMin = 1.0f, m_zScaleMax = 1.0f;
    float m_renderDensity = 1.0f;
    float m_scaleRampTable[ScaleRampTableSize];
    bool m_useLocalRotations = true;
};
