// The skinning and intersector keys of the archive map.
#include "YMavoMsg.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "detail/YxArchiveText.h"

namespace {
using YNV = YNameValueMap;
using YxArchiveText::at;
using YxArchiveText::pack;
using YxArchiveText::unpack;

// The most values an optional pair or the bindings data may announce; a count beyond it cannot
// come from a real skinning node and would only make the reader allocate.
constexpr long long kMaxListValues = 1LL << 26;

// A variable-length float list per skinning node, carried as a Count key and a List key.
class SerializeOptionalData {
public:
    // One entry per node. The owner must size this to the node count before deserializeSetup(),
    // which uses the size as the expected length of the Count key.
    std::vector<int> counts;
    // The values of all nodes back to back in node order; counts alone tells where one node ends
    // and the next begins.
    std::vector<float> values;
    // Start of the next node's values while reading; serialize() does not use it.
    std::size_t cursor = 0;

    // An empty vector writes no key. Nodes that all have zero values therefore still produce the
    // Count key, but no List key.
    void serialize(YNameValueMap& map, const std::string& base) const {
        if (!counts.empty()) map.setIntList(base + "Count", counts);
        if (!values.empty()) map.setFloatList(base + "List", values);
    }

    // Reads both keys; counts that are negative, or add up beyond the bound, give no values to
    // any node.
    void deserializeSetup(YNameValueMap& map, const std::string& base) {
        // Requires counts to be sized already; the optional read falls back to 0, so an absent key
        // leaves the nodes without values.
        counts = map.getIntList(base + "Count", static_cast<long>(counts.size()), YNV::Optional, 0);
        long long sum = 0;
        for (int c : counts) {
            // The negative test comes first, so a negative count never enters the sum. The sum is
            // long long and checked after each addition, so it cannot overflow before the bound
            // stops it.
            if (c < 0 || (sum += c) > kMaxListValues) {
                yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - " << base << "Count holds a count of "
                         << c << " that its list cannot carry" << std::endl;
                // With counts empty, take() returns at once for each node, and the zero sum below
                // requests an empty list.
                counts.clear();
                sum = 0;
                break;
            }
        }
        values = map.getFloatList(base + "List", static_cast<long>(sum), YNV::Optional, 0.0f);
        cursor = 0;
    }

    // Appends node k's values to `out` and moves past them; never beyond the values held.
    void take(std::size_t k, std::vector<float>& out) {
        // Relies on being called once per node in ascending k, since the start comes from the
        // running cursor and not from k. With counts {2, 0, 3}, node 0 takes values 0-1, node 1
        // nothing and node 2 values 2-4.
        if (k >= counts.size() || counts[k] <= 0) return;
        const std::size_t n = static_cast<std::size_t>(counts[k]);
        const std::size_t end = std::min(values.size(), cursor + n);
        // Clamping both ends keeps the range valid on a short list. With 4 values, cursor 2 and n
        // 3 the range is 2 to 4, giving two values; a cursor already past the end gives an empty
        // range.
        out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, end)),
                   values.begin() + static_cast<std::ptrdiff_t>(end));
        // Advances by the announced count even when fewer values were copied, so that the cursor
        // stays in step with counts.
        cursor += n;
    }
};

// Overwrites twelve existing elements from at12 on, so the caller must have sized out beforehand.
// Element (r, c) lands at 3 * r + c, which puts the fourth row at offsets 9 to 11; the fourth
// column is not stored.
void appendMatrix(std::vector<float>& out, std::size_t at12, const Yhmat3<double>& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out[at12 + static_cast<std::size_t>(3 * r + c)] = static_cast<float>(m(r, c));
}

// Inverse of appendMatrix(); needs twelve values from first on, which both callers check.
Yhmat3<double> matrixFrom(const std::vector<float>& values, std::size_t first) {
    Yhmat3<double> m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) m(r, c) = values[first + static_cast<std::size_t>(3 * r + c)];
        // Restores the column that was not stored as 0, 0, 0, 1.
        m(r, 3) = r == 3 ? 1.0 : 0.0;
    }
    return m;
}
}  // namespace

// Flattens the per-node records into parallel lists that the deserializer splits again, so key
// names, list order and the index formula must change in both functions together.
void YxMavoArchive::serializeSkinningAndIntersectors(YNameValueMap& map) const {
    std::vector<float> world(12, 0.0f);
    // The matrix is taken from the fur, whereas reading stores it in skinWorldMatrix.
    appendMatrix(world, 0, m_fur.surfaceMatrix());
    map.setFloatList("skinWorldMatrix", world);
    // List lengths follow skinningData, but the reader sizes its lists by the numSkinningNodes
    // key, so the two must agree.
    const std::size_t nS = skinningData.size();
    // A negative sample count becomes 0 here; cast directly it would wrap to a huge size.
    const std::size_t s = numMotionSamples > 0 ? static_cast<std::size_t>(numMotionSamples) : 0;
    map.setInt("numSkinningNodes", numSkinningNodes);
    map.setStringList("skinningNodesDagPathPerNode", skinningNodesDagPathPerNode);
    std::vector<int> modes, degrees, sizes, words;
    SerializeOptionalData cling, wetness, reroot;
    for (SerializeOptionalData* pair : {&cling, &wetness, &reroot}) pair->counts.assign(nS, 0);
    // Presized with zeros, so samples a node does not have keep their place in the list.
    std::vector<float> envelopes(nS * s, 0.0f), xforms(12 * nS * s, 0.0f);
    std::vector<std::string> controlCVs(nS * s), profiles(nS * s);
    for (std::size_t k = 0; k < nS; ++k) {
        const SkinningData& r = skinningData[k];
        modes.push_back(r.mode);
        degrees.push_back(r.degree);
        sizes.push_back(static_cast<int>(r.bindings.size()));
        // Bindings are stored as int and cast back to 32-bit unsigned on reading, which preserves
        // the bit pattern.
        for (std::uint32_t w : r.bindings) words.push_back(static_cast<int>(w));
        const std::vector<float>* lists[3] = {&r.clingPower, &r.wetnessBias, &r.guidesRerootRatio};
        SerializeOptionalData* pairs[3] = {&cling, &wetness, &reroot};
        for (int p = 0; p < 3; ++p) {
            pairs[p]->counts[k] = static_cast<int>(lists[p]->size());
            pairs[p]->values.insert(pairs[p]->values.end(), lists[p]->begin(), lists[p]->end());
        }
        for (std::size_t j = 0; j < s; ++j) {
            // Samples are the outer index and nodes the inner one. With 3 nodes, sample 1 of node
            // 2 is entry 1 * 3 + 2 = 5, and its matrix starts at float 60.
            const std::size_t idx = j * nS + k;
            envelopes[idx] = at(r.envelopes, j, 0.0f);
            if (j < r.worldXform.size()) appendMatrix(xforms, 12 * idx, r.worldXform[j]);
            if (j < r.controlCVs.size()) controlCVs[idx] = pack(r.controlCVs[j]);
            if (j < r.defProfiles.size()) profiles[idx] = pack(r.defProfiles[j]);
        }
    }
    map.setIntList("skinningNodesModeList", modes);
    map.setIntList("skinningNodesDegreeList", degrees);
    map.setIntList("skinningNodesBindingsSizeList", sizes);
    map.setIntList("skinningNodesBindingsData", words);
    map.setFloatList("skinningNodesEnvelopesList", envelopes);
    cling.serialize(map, "skinningNodesClingPower");
    wetness.serialize(map, "skinningNodesWetnessBias");
    reroot.serialize(map, "skinningNodesGuidesRerootRatio");
    map.setFloatList("skinningNodesWorldXformList", xforms);
    map.setStringList("skinningNodesControlCVsList", controlCVs);
    map.setStringList("skinningNodesDefProfilesList", profiles);

    map.setInt("numIntersectorMeshes", numIntersectorMeshes);
    map.setStringList("intersectorDagPathList", intersectorDagPathList);
    map.setBool("intersectorDoCut", intersectorDoCut);
    map.setString("intersectorCachedStrandCuts", pack(intersectorCachedStrandCuts));
    map.setStringList("intersectorSubdTopoList", intersectorSubdTopoList);
    map.setStringList("intersectorSubdVH0List", intersectorSubdVH0List);
}

// Reads motionMode and numMotionSamples, so both must be set before the call. A refused node
// count, mesh count or bindings size makes the result false, but reading goes on with zero in its
// place; a refused optional count list is only reported.
bool YxMavoArchive::deserializeSkinningAndIntersectors(YNameValueMap& map) {
    bool inBounds = true;
    const std::vector<float> world = map.getFloatList("skinWorldMatrix", 12, YNV::Optional, 0.0f);
    if (world.size() == 12) skinWorldMatrix = matrixFrom(world, 0);
    numSkinningNodes = map.getInt("numSkinningNodes", YNV::Optional, 0);
    // Checked before the count sizes any list or enters a product.
    if (numSkinningNodes > kMaxNodesPerFamily) {
        yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - numSkinningNodes " << numSkinningNodes
                 << " is above " << kMaxNodesPerFamily << std::endl;
        numSkinningNodes = 0;
        inBounds = false;
    }
    // Drops the nodes of an earlier read, also when the new map has none.
    skinningData.clear();
    if (numSkinningNodes > 0) {
        const long n = numSkinningNodes;
        const std::size_t nS = static_cast<std::size_t>(n);
        const bool motion = motionMode == 1;
        const std::size_t s = motion ? static_cast<std::size_t>(numMotionSamples) : 0;
        const long ns = static_cast<long>(nS * s);
        skinningNodesDagPathPerNode = map.getStringList("skinningNodesDagPathPerNode", n, YNV::Mandatory, "");
        skinningData.resize(nS);
        const auto modes = map.getIntList("skinningNodesModeList", n, YNV::Mandatory, 0);
        const auto degrees = map.getIntList("skinningNodesDegreeList", n, YNV::Mandatory, 0);
        SerializeOptionalData cling, wetness, reroot;
        for (SerializeOptionalData* pair : {&cling, &wetness, &reroot}) pair->counts.assign(nS, 0);
        std::vector<int> sizes, words;
        std::vector<float> envelopes, xforms;
        std::vector<std::string> controlCVs, profiles;
        // Without motion, nodes get only their path, mode and degree; the lists declared above
        // stay empty.
        if (motion) {
            sizes = map.getIntList("skinningNodesBindingsSizeList", n, YNV::Mandatory, 0);
            long long sum = 0;
            for (int& size : sizes) {
                // Adding an int to the long long sum cannot overflow. A refused size is zeroed in
                // place, through the reference, so the node loop below sees no bindings for it.
                if (size < 0 || sum + size > kMaxListValues) {
                    yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - skinning bindings size " << size
                             << " is out of range" << std::endl;
                    size = 0;
                    inBounds = false;
                }
                sum += size;
            }
            words = map.getIntList("skinningNodesBindingsData", static_cast<long>(sum), YNV::Mandatory, 0);
            envelopes = map.getFloatList("skinningNodesEnvelopesList", ns, YNV::Optional, 0.0f);
            cling.deserializeSetup(map, "skinningNodesClingPower");
            wetness.deserializeSetup(map, "skinningNodesWetnessBias");
            reroot.deserializeSetup(map, "skinningNodesGuidesRerootRatio");
            xforms = map.getFloatList("skinningNodesWorldXformList", 12 * ns, YNV::Optional, 0.0f);
            controlCVs = map.getStringList("skinningNodesControlCVsList", ns, YNV::Mandatory, "");
            profiles = map.getStringList("skinningNodesDefProfilesList", ns, YNV::Optional, "");
        }
        // Runs on across all nodes, since the bindings data is one list. Sizes {2, 3} with only 4
        // words give node 0 two words and node 1 the remaining two.
        std::size_t word = 0;
        for (std::size_t k = 0; k < nS; ++k) {
            SkinningData& r = skinningData[k];
            // The fallback is the value the freshly constructed node already holds.
            r.mode = at(modes, k, r.mode);
            r.degree = at(degrees, k, r.degree);
            if (!motion) continue;
            // Bindings data shorter than its sizes announce gives the nodes what is there.
            const std::size_t size = static_cast<std::size_t>(at(sizes, k, 0));
            for (std::size_t w = 0; w < size && word < words.size(); ++w, ++word)
                r.bindings.push_back(static_cast<std::uint32_t>(words[word]));
            // Each per-sample list gets exactly s entries whatever the map held, so they can be
            // indexed by the same sample number.
            r.envelopes.assign(s, 0.0f);
            r.worldXform.assign(s, Yhmat3<double>());
            r.controlCVs.assign(s, {});
            r.defProfiles.assign(s, {});
            // Must stay in this ascending loop over k, because each take() moves its list's cursor
            // on to the next node.
            cling.take(k, r.clingPower);
            wetness.take(k, r.wetnessBias);
            reroot.take(k, r.guidesRerootRatio);
            for (std::size_t j = 0; j < s; ++j) {
                const std::size_t idx = j * nS + k;
                r.envelopes[j] = at(envelopes, idx, 0.0f);
                // Converts only a complete group of twelve floats; otherwise the sample keeps its
                // default-constructed matrix.
                if (12 * idx + 12 <= xforms.size()) r.worldXform[j] = matrixFrom(xforms, 12 * idx);
                r.controlCVs[j] = unpack<float>(at(controlCVs, idx, std::string()));
                r.defProfiles[j] = unpack<Yvec3<float>>(at(profiles, idx, std::string()));
            }
        }
    }

    intersectorDoCut = map.getBool("intersectorDoCut", YNV::Optional, false);
    // Without cutting, the mesh count is forced to 0 and the other intersector keys are not read.
    // The result still carries any refusal from the skinning part.
    if (!intersectorDoCut) {
        numIntersectorMeshes = 0;
        return inBounds;
    }
    numIntersectorMeshes = map.getInt("numIntersectorMeshes", YNV::Optional, 0);
    if (numIntersectorMeshes > kMaxNodesPerFamily) {
        yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - numIntersectorMeshes " << numIntersectorMeshes
                 << " is above " << kMaxNodesPerFamily << std::endl;
        numIntersectorMeshes = 0;
        inBounds = false;
    }
    // Read even when there are no meshes, as the cached cuts do not depend on the mesh count.
    map.getTypedVector("intersectorCachedStrandCuts", intersectorCachedStrandCuts);
    if (numIntersectorMeshes > 0) {
        const long n = numIntersectorMeshes;
        intersectorDagPathList = map.getStringList("intersectorDagPathList", n, YNV::Mandatory, "");
        // The subdivision lists are mandatory, so they are requested only in the motion mode that
        // uses them.
        if (motionMode == 1) {
            intersectorSubdTopoList = map.getStringList("intersectorSubdTopoList", n, YNV::Mandatory, "");
            intersectorSubdVH0List = map.getStringList("intersectorSubdVH0List", n, YNV::Mandatory, "");
        }
    }
    return inBounds;
}
