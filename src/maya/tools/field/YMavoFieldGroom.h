#pragma once
// The field grooming pass over one fur: restores strands straight along their root normals, sets
// their lengths, and shapes each along its field direction with bends, waves and rotations, taking
// per-strand values from the settings, two random streams and painted per-vertex maps. Everything
// is keyed by strand index, so a regrown fur with the same count leaves no stale entry, and each
// pass restarts both random streams from their seeds, so the same inputs give the same groom however
// often the host evaluates. Maya-free; the field node copies its attributes into the settings.

#include <orvo/Yvec3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class YMavoFur;

namespace YMavoFieldGroom {

// The painted maps, in the order the node declares them.
enum PaintedMap {
    PaintedFollicleAngle = 0,
    PaintedWaveLength,
    PaintedAmplitude,
    PaintedHelix,
    PaintedNormalRotation,
    PaintedNormalFlowRotation,
    PaintedSelfRotation,
    PaintedWaveLengthRange,
    PaintedStrandLength,
    PaintedMapCount
};

// The shaping settings and switches, as the node's attributes hold them (angles in degrees).
struct Settings {
    double bendAngle = 20.0, bendStart = 0.0, bendEnd = 1.0;
    double strandLength = 1.0;
    bool follicleAngle = false;
    double follicleAngleMin = 0.0, follicleAngleMax = 0.0;
    bool randomFollicleAngle = false;
    double randomRange = 0.0;
    bool wavyControl = false;
    int fieldWaveMode = 0;
    double waveStart = 0.0;
    bool alongNormal = false;
    bool randomizeWaveLength = false, randomizeAmplitude = false, randomizeOffset = false;
    double waveLengthMin = 0.0, waveLengthMax = 0.0;
    double amplitudeMin = 0.0, amplitudeMax = 0.0;
    double offsetMin = 0.0, offsetMax = 0.0;
    bool mirror = false;
    bool rotateHelix = false, randomize = false;
    double helixAngleMin = 0.0, helixAngleMax = 0.0;
    bool normalRotate = false, randomizeNormalRotate = false;
    double normalRotateMin = 0.0, normalRotateMax = 0.0;
    bool selfRotation = false, randomizeSelfRotation = false;
    double selfRotationMin = 0.0, selfRotationMax = 0.0;
    bool normalFlowRotation = false, randomizeNormalFlowRotation = false;
    double normalFlowRotationMin = 0.0, normalFlowRotationMax = 0.0;
    // Map switches.
    bool useFollicleMap = false, useWaveLengthMap = false, useAmplitudeMap = false, useHelixMap = false;
    bool useNormalRotationMap = false, useSelfRotationMap = false, useNormalFlowMap = false;
    bool useStrandLengthMap = false;
};

// Field direction per strand index.
using Directions = std::map<std::size_t, Yvec3<double>>;

class Groomer {
public:
    Settings settings;
    // Seeds both random streams restart from at every pass.
    std::uint32_t rotationSeed = 0, strandSeed = 0;

    // Replaces one painted map's copy.
    void setPaintedMap(PaintedMap which, std::vector<double> values);
    const std::vector<double>& paintedMap(PaintedMap which) const { return m_painted[which]; }

    // The root vertex map: for every strand of the fur, the paint mesh vertex nearest its root.
    // roots and meshPoints must be in one space (3 floats per point). False, leaving the map
    // empty, without points or when a point is not finite.
    bool buildRootVertexMap(const std::vector<Yvec3<float>>& roots, const std::vector<Yvec3<float>>& meshPoints);
    // True when the root vertex map covers every strand of a fur of that many strands.
    bool rootVertexMapComplete(std::size_t numStrands) const;
    const std::vector<std::int32_t>& rootVertexMap() const { return m_rootVertex; }
    std::size_t paintMeshVertices() const { return m_paintMeshVertices; }
    // Whether a painted map can be looked up for this fur: a complete root vertex map and a copy
    // covering every vertex of the paint mesh. A copy shorter than the mesh is refused, and why
    // says so (once per pass, through the caller).
    bool mapUsable(PaintedMap which, std::size_t numStrands, std::string* why = nullptr) const;

    // Records every enabled strand's length, keyed by strand index (the solve's lengths).
    void recordSolvedLengths(const YMavoFur& fur);
    const std::map<std::size_t, float>& solvedLengths() const { return m_solvedLengths; }

    // Lays every enabled strand straight along its root normal, keeping its length.
    void restoreStrands(YMavoFur& fur) const;
    // Sets every enabled strand's length: the solved length, or strandLength times the painted
    // strand length map at its root vertex with the map on.
    void updateStrandLength(YMavoFur& fur) const;
    // The grooming pass over the directions (strand index to field direction). Warnings (such as a
    // painted map too short for its mesh) are appended to warnings.
    void groom(YMavoFur& fur, const Directions& directions, std::vector<std::string>* warnings = nullptr) const;

private:
    double mapValue(PaintedMap which, std::size_t strand) const;

    std::array<std::vector<double>, PaintedMapCount> m_painted;
    std::vector<std::int32_t> m_rootVertex;
    std::size_t m_paintMeshVertices = 0;
    std::map<std::size_t, float> m_solvedLengths;
};

// The painted map's attribute name, for messages.
const char* paintedMapName(PaintedMap which);

}  // namespace YMavoFieldGroom
