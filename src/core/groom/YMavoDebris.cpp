/*
 * Places meshes read from OBJ files along the strands of a fur, with the variation of each
 * instance drawn from a seed. A folder is set, prototypes are loaded from it, instances are added
 * strand by strand, and after the strands change the instances are shaped again. Adding and
 * updating both go through randomTransformation, which restarts the generator for the instance, so
 * the drawn values need not be stored. scaleWeights prepares the table that the last of those
 * draws reads. Instances hold pointers to strands and prototypes, so clearing prototypes also
 * clears instances, and the full update refreshes strand pointers before shaping.
 */
#include "YMavoDebris.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "YMavoDebrisOBJ.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "detail/YMavoRand48.h"

namespace {

// The constructors' ramp: value 1 from position 0 to 1.
const char* const DefaultScaleWeights = "0.0 1.0 1 1.0 1.0 1";

// One control point of the scale-weight ramp.
struct RampPoint {
    // Value comes before position here and in the Yvec3 points, while the text form gives position
    // first; scaleWeightPoints does the swap.
    float value;
    float position;
    int interpolation;  // 0 constant, 1 linear, 2 smooth, 3 spline
};

// The ramp at t over points sorted by position, between a zero point before the first and one
// after the last.
float rampValue(const std::vector<RampPoint>& sorted, float t) {
    // The two outer points carry kind 0, so a t before the first real point gives 0. Past the last
    // point the closing position is so far away that u is practically 0 and the last value holds.
    std::vector<RampPoint> p;
    p.reserve(sorted.size() + 2);
    p.push_back({0.0f, -3.4028235e38f, 0});
    p.insert(p.end(), sorted.begin(), sorted.end());
    p.push_back({0.0f, 3.4028235e38f, 0});
    // Stops at the first point whose position is not below t, so a t equal to a point's position
    // falls in the segment that ends there. The left point then lies strictly below t, which keeps
    // x2 - x1 above zero even when several points share one position.
    std::size_t k = 1;
    while (k + 1 < p.size() && p[k].position < t) ++k;
    const RampPoint& a = p[k - 1];
    const RampPoint& b = p[k];
    const float x1 = a.position, y1 = a.value, x2 = b.position, y2 = b.value;
    const float u = (t - x1) / (x2 - x1);
    switch (a.interpolation) {
        case 1:
            return y1 + u * (y2 - y1);
        // With u = 0.25 this covers 0.0625 * 2.5 = 0.15625 of the step from y1 to y2, where linear
        // covers 0.25.
        case 2:
            return y1 + (y2 - y1) * u * u * (3.0f - 2.0f * u);
        case 3: {
            // Only a real point starts a spline segment, so there is a point before it; past the
            // last point the closing point stands in for the one after.
            const RampPoint& before = p[k - 2 < p.size() ? k - 2 : 0];
            const RampPoint& after = p[k + 1 < p.size() ? k + 1 : k];
            const float d = y2 - y1;
            // The slopes at both ends, each taken across the two neighbouring points and scaled to
            // this segment's length. Next to an outer point the distance is huge, so the slope
            // there becomes practically 0. The cubic below gives y1 at u = 0 and y2 at u = 1.
            const float m1 = (y2 - before.value) * (x2 - x1) / (x2 - before.position);
            const float m2 = (after.value - y1) * (x2 - x1) / (after.position - x1);
            return y1 + m1 * u + (3.0f * d - 2.0f * m1 - m2) * u * u + (m1 + m2 - 2.0f * d) * u * u * u;
        }
        default:
            return y1;
    }
}

// Accepts three spellings only; a name such as "a.oBj" is passed over. The length test keeps the
// tail pointer from starting before the name.
bool hasObjEnding(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* tail = name + n - 4;
    return std::strcmp(tail, ".obj") == 0 || std::strcmp(tail, ".OBJ") == 0 || std::strcmp(tail, ".Obj") == 0;
}

// Tests by opening, so a directory that exists but may not be read also counts as missing.
bool isDirectory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    closedir(dir);
    return true;
}

// Uses exactly one draw even when both limits are equal, so changing a limit never shifts the
// draws that follow. With e = 0.25, min = 2 and max = 6 the result is 1.5 + 1.5 = 3.
double drawBetween(YMavoRand48& random, float min, float max) {
    const double e = random.drand48();
    return e * max + (1.0 - e) * min;
}

}  // namespace

// Without a fur, numDebrisInstancesOnAllStrands gives 0 and updateDebrisInstancesOnAllStrands
// returns at once.
YMavoDebris::YMavoDebris() : YMavoDebris(nullptr) {}

// The starting seed is the clock in whole seconds, so callers that need repeatable placement must
// set seed() themselves.
YMavoDebris::YMavoDebris(const YMavoFur* fur)
    : m_fur(fur), m_seed(static_cast<std::int64_t>(std::time(nullptr))) {
    // The table has no initialiser of its own; this call is what fills it before the first draw
    // can read it.
    scaleWeights(DefaultScaleWeights);
}

YMavoDebris::~YMavoDebris() {
    for (YMavoDebrisSubdKit* kit : m_prototypeSubdKits) delete kit;
}

// Only stores the path. Prototypes already loaded stay in use until loadDebrisPrototypes is
// called.
bool YMavoDebris::setInstanceGeometryOBJDirectoryPath(const std::string& folder) {
    if (!isDirectory(folder)) {
        yMavoMsg << yMavoError << "YMavoDebris::setOBJsPath() - cannot find directory [" << folder << "]"
                 << std::endl;
        return false;
    }
    m_instanceGeometryOBJDirectoryPath = folder;
    return true;
}

// ---- Scale weights ----

std::vector<Yvec3<float>> YMavoDebris::scaleWeightPoints(const std::string& text) {
    // Reads until strtof consumes nothing, so a comma or a word ends the list without an error.
    std::vector<float> numbers;
    const char* at = text.c_str();
    for (;;) {
        char* end = nullptr;
        const float v = std::strtof(at, &end);
        if (end == at) break;
        numbers.push_back(v);
        at = end;
    }
    std::vector<Yvec3<float>> points;
    // "0.2 0.5 1 0.9" gives the single point (0.5, 0.2, 1); the 0.9 has no partners and is
    // dropped.
    for (std::size_t i = 0; i + 3 <= numbers.size(); i += 3) {
        points.emplace_back(numbers[i + 1], numbers[i], numbers[i + 2]);
    }
    return points;
}

// Text without a complete triple yields no points, which selects the flat ramp and still returns
// true.
bool YMavoDebris::scaleWeights(const std::string& text) {
    const std::vector<Yvec3<float>> points = scaleWeightPoints(text);
    return scaleWeights(points.data(), points.size());
}

bool YMavoDebris::scaleWeights(const Yvec3<float>* points, std::size_t count) {
    std::vector<RampPoint> ramp;
    if (count == 0) {
        ramp = {{1.0f, 0.0f, 1}, {1.0f, 1.0f, 0}};
    } else {
        // All points are checked before anything is built, so a refusal leaves the present table
        // untouched.
        for (std::size_t i = 0; i < count; ++i) {
            const Yvec3<float>& p = points[i];
            // A table built from a NaN or an infinity would have no meaning, and converting one
            // to an interpolation kind is undefined.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                yMavoMsg << yMavoError
                         << "YMavoDebris::scaleWeights() - scale weights must be finite numbers; the "
                            "weights are left as they were"
                         << std::endl;
                return false;
            }
        }
        // Scales the weights so that the largest becomes 1: 2 and 4 turn into 0.5 and 1. The 0.001
        // floor used below is thereby relative to the largest weight. With no weight above zero
        // the values are kept as given.
        float largest = 0.0f;
        for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, points[i].x);
        const float normalise = largest > 0.0f ? 1.0f / largest : 1.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const float kind = std::trunc(points[i].z);
            // Kinds outside 0 to 3 act as constant; clamping keeps the conversion defined.
            const int interpolation = kind < 0.0f || kind > 3.0f ? 0 : static_cast<int>(kind);
            ramp.push_back(
                {largest > 0.0f ? points[i].x * normalise : points[i].x, points[i].y, interpolation});
        }
        // A stable sort keeps points that share a position in the order given, so a step can be
        // written as two such points: the first ends the left segment, the last starts the right
        // one.
        std::stable_sort(ramp.begin(), ramp.end(),
                         [](const RampPoint& a, const RampPoint& b) { return a.position < b.position; });
    }

    // Cumulative weight of 128 samples, each at least 0.001, inverted at 65 levels.
    float cumulative[128];
    float sum = 0.0f;
    for (int i = 0; i < 128; ++i) {
        // The factor is about 1/127, so the 128 samples run from 0 to 1 with both ends included.
        const float t = static_cast<float>(i) * 0.0078740157f;
        // The floor makes every sample add something, so the running sum rises at each step. The
        // inversion below divides by the difference of neighbouring sums and relies on that.
        sum += std::max(0.001f, rampValue(ramp, t));
        cumulative[i] = sum;
    }
    // Scales the total weight to 64, so that the whole numbers 0 to 64 mark off equal shares of
    // it.
    const double L = static_cast<double>(64.0f / cumulative[127]);
    int k = 0;
    double px = 0.0, pg = 0.0, x = 0.0, g = 0.0;
    for (int j = 1; j <= 127; ++j) {
        // Here g is the scaled weight up to position x, and pg and px are the same pair from the
        // step before.
        g = L * cumulative[j - 1];
        x = j / 128.0;
        // Each level k that lies between pg and g gets its position by linear interpolation; a
        // heavy sample may hold several levels, hence the loop. If the weight goes from 0.5 at
        // 2/128 to 1.5 at 3/128, level 1 is halfway and its entry is 2.5/128.
        while (k < ScaleRampTableSize && k <= g) {
            m_scaleRampTable[k] = static_cast<float>(px + (k - pg) / (g - pg) * (x - px));
            ++k;
        }
        px = x;
        pg = g;
    }
    // The levels left over lie in the last interval, from x = 127/128 to 1. At k = 64 the quotient
    // is 1, so the final entry comes out as 1.
    for (; k < ScaleRampTableSize; ++k)
        m_scaleRampTable[k] = static_cast<float>(x + (1.0 - x) * (k - g) / (64.0 - g));
    return true;
}

float YMavoDebris::randomScaleRamp(YMavoRand48& random) const {
    const long r = random.lrand48();
    // lrand48 gives 31 bits. The top 6 choose one of the 64 intervals, 0 to 63, so i + 1 stays
    // within the 65 entries, and the low 25 say how far into the interval to go.
    const long i = r >> 25;
    const float f = static_cast<float>(r & 0x1FFFFFF) * (1.0f / 33554432.0f);
    return m_scaleRampTable[i] + f * (m_scaleRampTable[i + 1] - m_scaleRampTable[i]);
}

// ---- Prototypes ----

bool YMavoDebris::loadDebrisPrototypes() {
    // Clearing comes before the folder test, so a failed load leaves no prototypes and no
    // instances from an earlier one.
    clearPrototypesAndInstances();
    if (m_instanceGeometryOBJDirectoryPath.empty()) return false;
    return loadDebrisPrototypesFromOBJs();
}

bool YMavoDebris::loadDebrisPrototypesFromOBJs() {
    // Repeated here because this method can also be called directly. It also runs before the
    // folder is opened, so that failure leaves the lists empty too.
    clearPrototypesAndInstances();
    const std::string& folder = m_instanceGeometryOBJDirectoryPath;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        yMavoMsg << yMavoError << "YMavoDebris::loadDebrisPrototypes() - cannot find directory [" << folder
                 << "]" << std::endl;
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (!hasObjEnding(entry->d_name)) continue;
        // Only files: a folder named "x.obj" is no prototype. stat follows links to files.
        struct stat info;
        const std::string path = folder + "/" + entry->d_name;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Stores a copy of the name, as the entry returned by readdir may be overwritten by the
        // next call.
        names.push_back(entry->d_name);
    }
    closedir(dir);
    // The prototype index of every instance refers to this order: it must not depend on how a
    // file system happens to list the folder.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* kit = new YMavoDebrisSubdKit(folder + "/" + name);
        // The list takes ownership before the file is read, so the prototype is deleted with the
        // others whatever the reader returns.
        m_prototypeSubdKits.push_back(kit);
        // A file that cannot be read still makes its (empty) prototype, so that the prototype
        // indices of the other files stay the same.
        std::string reason;
        if (!YMavoReadDebrisPrototypeOBJ(kit->sourceName, *kit, reason)) {
            yMavoMsg << yMavoWarn << "YMavoDebris::loadDebrisPrototypes() - " << kit->sourceName
                     << " gives an empty prototype: " << reason << std::endl;
        }
    }
    if (names.empty()) {
        yMavoMsg << yMavoWarn
                 << "YMavoDebris::loadDebrisPrototypes() - could not find any obj files in directory "
                 << folder << std::endl;
    }
    return true;
}

// Instances were built with pointers to these prototypes and must not outlive them, so both go
// together.
void YMavoDebris::clearPrototypesAndInstances() {
    for (YMavoDebrisSubdKit* kit : m_prototypeSubdKits) delete kit;
    m_prototypeSubdKits.clear();
    clearDebrisInstances();
}

// ---- Draws ----

void YMavoDebris::drawTransformation(YMavoRand48& random, int& prototypeID, float& tPosition,
                                     Yvec3<float>& rotation, Yvec3<float>& scale) const {
    // The order of the nine draws from here to the scale ramp is part of the result: adding,
    // removing or swapping one changes the look of existing grooms for the same seed. The
    // remainder also depends on the number of prototypes, which must not be zero.
    prototypeID = static_cast<int>(random.lrand48() % static_cast<long>(m_prototypeSubdKits.size()));
    tPosition = static_cast<float>(drawBetween(random, m_yPositionMin, m_yPositionMax));
    rotation.x = static_cast<float>(drawBetween(random, m_xRotationMin, m_xRotationMax));
    rotation.y = static_cast<float>(drawBetween(random, m_yRotationMin, m_yRotationMax));
    rotation.z = static_cast<float>(drawBetween(random, m_zRotationMin, m_zRotationMax));
    scale.x = static_cast<float>(drawBetween(random, m_xScaleMin, m_xScaleMax));
    scale.y = static_cast<float>(drawBetween(random, m_yScaleMin, m_yScaleMax));
    scale.z = static_cast<float>(drawBetween(random, m_zScaleMin, m_zScaleMax));
    const float g = randomScaleRamp(random);
    // The ramp fraction blends the overall limits and the multiplier applies on top: g = 0.25
    // between 1 and 3 with multiplier 2 gives (0.75 + 0.75) * 2 = 3. The result scales all three
    // axes alike, on top of their separate draws.
    const float s = (g * m_maxScale + (1.0f - g) * m_minScale) * m_scaleMultiplier;
    scale *= s;
}

void YMavoDebris::randomTransformation(int strandID, int strandDebrisID, int& prototypeID, float& tPosition,
                                       Yvec3<float>& rotation, Yvec3<float>& scale) const {
    YMavoRand48 random(uniqueSeed(strandID, strandDebrisID));
    drawTransformation(random, prototypeID, tPosition, rotation, scale);
}

bool YMavoDebris::debrisInstanceIsRenderable(const YMavoDebrisInstance& instance) const {
    // A fresh generator with the instance's seed, so this test does not disturb the placement
    // draws, and an instance gets the same answer each time. Density 1 keeps every instance,
    // because drand48 stays below 1; density 0 keeps none.
    YMavoRand48 random(uniqueSeed(instance.strandID(), instance.strandDebrisID()));
    return random.drand48() < static_cast<double>(m_renderDensity);
}

// ---- Instances ----

bool YMavoDebris::addDebrisInstanceToStrand(int strandID, int strandDebrisID, YMavoStrand& strand, bool shape,
                                            const YMavoDebrisInstanceGTOData* record) {
    // The test for prototypes must come before the draw, which takes a remainder by their number.
    if (!strand.isEnabled() || m_prototypeSubdKits.empty()) return false;
    int prototypeID = 0;
    float tPosition = 0.0f;
    Yvec3<float> rotation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f);
    // Drawn even when shape is false, because the prototype index comes from here.
    randomTransformation(strandID, strandDebrisID, prototypeID, tPosition, rotation, scale);
    YMavoDebrisInstance instance(strandID, strandDebrisID, prototypeID, &strand,
                                 m_prototypeSubdKits[prototypeID], record);
    if (shape)
        instance.shapeToStrand(m_deformationStyle, tPosition, rotation, scale, nullptr, m_useLocalRotations);
    m_debrisInstanceMap[strandID].push_back(std::move(instance));
    return true;
}

bool YMavoDebris::addDebrisInstanceToStrand(int strandID, YMavoStrand& strand, bool shape,
                                            const YMavoDebrisInstanceGTOData* record) {
    // The number of instances present serves as the next index. After
    // removeLastDebrisInstanceFromStrand, adding again this way reuses that number, and so the
    // same seed, if the strand was filled this way from the start.
    return addDebrisInstanceToStrand(strandID, static_cast<int>(numDebrisInstancesOnStrand(strandID)), strand,
                                     shape, record);
}

bool YMavoDebris::removeLastDebrisInstanceFromStrand(int strandID) {
    auto it = m_debrisInstanceMap.find(strandID);
    if (it == m_debrisInstanceMap.end()) return false;
    if (!it->second.empty()) it->second.pop_back();
    // Drops the entry with its last instance, so no empty list is left behind. An entry that was
    // already empty is erased as well, and that also returns true.
    if (it->second.empty()) m_debrisInstanceMap.erase(it);
    return true;
}

std::size_t YMavoDebris::numDebrisInstancesOnStrand(int strandID) const {
    auto it = m_debrisInstanceMap.find(strandID);
    return it == m_debrisInstanceMap.end() ? 0u : it->second.size();
}

std::size_t YMavoDebris::numDebrisInstancesOnAllStrands() const {
    if (!m_fur) return 0;
    // Entries beyond the fur's strands are not counted.
    std::size_t total = 0;
    // The range is keys 0 to numStrands - 1: for 3 strands it ends at the first key of 3 or more.
    // Capping at INT32_MAX keeps the conversion to the key type in range.
    const auto end = m_debrisInstanceMap.lower_bound(static_cast<std::int32_t>(
        std::min<std::size_t>(m_fur->numStrands(), static_cast<std::size_t>(INT32_MAX))));
    for (auto it = m_debrisInstanceMap.lower_bound(0); it != end; ++it) total += it->second.size();
    return total;
}

void YMavoDebris::updateDebrisInstance(YMavoDebrisInstance& instance, const Yvec3<float>* rootXVector) {
    if (m_prototypeSubdKits.empty()) return;
    int prototypeID = 0;
    float tPosition = 0.0f;
    Yvec3<float> rotation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f);
    // The drawn prototype index is discarded, but the draw has to happen, since the values after
    // it depend on its place in the sequence.
    randomTransformation(instance.strandID(), instance.strandDebrisID(), prototypeID, tPosition, rotation,
                         scale);
    instance.shapeToStrand(m_deformationStyle, tPosition, rotation, scale, rootXVector, m_useLocalRotations);
}

void YMavoDebris::updateStrandInstances(std::vector<YMavoDebrisInstance>& instances,
                                        const YMavoDebrisInstance::ShapingCache& shared) {
    // One strand's frames serve all its instances.
    YMavoDebrisInstance::ShapingCache cache;
    // The cache is local to this call, so threads shaping different strands share only the
    // prototype normals. The caller has already made sure that there are prototypes.
    cache.prototypeNormals = shared.prototypeNormals;
    for (YMavoDebrisInstance& instance : instances) {
        int prototypeID = 0;
        float tPosition = 0.0f;
        Yvec3<float> rotation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f);
        randomTransformation(instance.strandID(), instance.strandDebrisID(), prototypeID, tPosition, rotation,
                             scale);
        instance.shapeToStrand(m_deformationStyle, tPosition, rotation, scale, nullptr, m_useLocalRotations,
                               cache);
    }
}

void YMavoDebris::updateDebrisInstancesOnAllStrands() {
    if (m_prototypeSubdKits.empty() || !m_fur) return;
    // Strands that are gone take their instances with them: their pointers would dangle.
    const std::size_t numStrands = m_fur->numStrands();
    // A plain list of the entries, because the parallel loop needs an index and a map offers none.
    // Its pointers to the instance lists stay valid while other entries are erased, as a std::map
    // does not move its elements.
    std::vector<std::pair<YMavoStrand*, std::vector<YMavoDebrisInstance>*>> work;
    work.reserve(m_debrisInstanceMap.size());
    for (auto it = m_debrisInstanceMap.begin(); it != m_debrisInstanceMap.end();) {
        if (it->first < 0 || static_cast<std::size_t>(it->first) >= numStrands) {
            it = m_debrisInstanceMap.erase(it);
            continue;
        }
        work.emplace_back(m_fur->strand(static_cast<std::size_t>(it->first)), &it->second);
        ++it;
    }
    // A prototype's normals are the same for all its flexible instances: worked out once here.
    std::vector<std::pair<const YMavoDebrisSubdKit*, std::vector<Yvec3<float>>>> normals;
    YMavoDebrisInstance::ShapingCache shared;
    if (m_deformationStyle == YMavoDebrisFlexible) {
        for (const YMavoDebrisSubdKit* kit : m_prototypeSubdKits) {
            normals.emplace_back(kit, std::vector<Yvec3<float>>(kit->numLevel1Points()));
            kit->computeL1Normals(normals.back().second.data());
        }
        // Set only for the flexible style. The normals are complete before the parallel loop
        // starts and outlive it.
        shared.prototypeNormals = &normals;
    }
    // Every instance draws from its own seed and writes only itself, so the strands can be shaped
    // in any order on any number of threads.
    const long n = static_cast<long>(work.size());
#pragma omp parallel for schedule(dynamic, 64) if (n > 64)
    for (long i = 0; i < n; ++i) {
        // The stored pointer may date from before the strands changed, so each instance is pointed
        // at the fur's present strand before it is shaped.
        for (YMavoDebrisInstance& instance : *work[i].second) instance.strand() = work[i].first;
        updateStrandInstances(*work[i].second, shared);
    }
}

// ---- Debug dump ----

void YMavoDebris::dumpDebrisDataToFile(const char* path, const char* entry) const {
    std::fprintf(stderr, "writing log entry \"%s\" to file %s\n", entry, path);
    // Replaces any earlier content. If the file cannot be opened, the loop still runs, so
    // mismatched strand indices are still reported on stderr.
    FILE* out = std::fopen(path, "w");
    const char* const rule = "---- ---- ---- ----";
    if (out) std::fprintf(out, "%s\n%s\n%s\n", rule, entry, rule);
    constexpr std::uint64_t C = 6364136223846793005ULL;
    std::uint64_t totals[4] = {0, 0, 0, 0};
    for (const auto& [strand, instances] : m_debrisInstanceMap) {
        const std::uint64_t start = static_cast<std::uint64_t>(static_cast<std::int64_t>(strand)) * C + 1u;
        // Four separate hashes for the strand: instance indices, matrix elements, deformation
        // styles and prototype indices. A difference between two runs thus shows which kind of
        // data changed.
        std::uint64_t A = start, B = start, S = start, P = start;
        for (const YMavoDebrisInstance& instance : instances) {
            if (instance.strandID() != strand) {
                std::fprintf(stderr, "error: debris strandId %u does not match source %u\n",
                             static_cast<unsigned>(instance.strandID()), static_cast<unsigned>(strand));
            }
            // Unsigned arithmetic wraps by definition, and multiplying after each addition makes
            // the order of instances within a strand count.
            A = (A + static_cast<std::uint64_t>(static_cast<std::int64_t>(instance.strandDebrisID()))) * C;
            for (float element : instance.transformMat().m) {
                std::uint32_t bits;
                // Hashes the exact bits, so the smallest rounding difference shows, and so does 0
                // against -0.
                std::memcpy(&bits, &element, sizeof bits);
                B = (B + bits) * C;
            }
            S = (S + static_cast<std::uint64_t>(static_cast<std::int64_t>(instance.deformationStyle()))) * C;
            P = (P + static_cast<std::uint64_t>(static_cast<std::int64_t>(instance.prototypeID()))) * C;
        }
        if (out) {
            std::fprintf(out, "%d: %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", strand, A, B, S, P);
        }
        // The totals combine by exclusive or, so the order of strands does not matter here; the
        // strand index counts through the starting value instead.
        totals[0] ^= A;
        totals[1] ^= B;
        totals[2] ^= S;
        totals[3] ^= P;
    }
    if (out) {
        std::fprintf(out, "-------\nhash: %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n%s\n", totals[0],
                     totals[1], totals[2], totals[3], rule);
        std::fclose(out);
    }
}
