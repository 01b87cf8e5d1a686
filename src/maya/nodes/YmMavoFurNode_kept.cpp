// Grooms kept from before a change of the density or of the vertices per strand. Such a change resamples
// or regrows the strands, and going back resamples or regrows them again, which never gives the strands
// they were: the node keeps the groom as it stood before the change, with the settings it stood at and a
// fingerprint of the groom the change gave. An update that asks for kept settings again while the groom is
// still exactly the one the change gave takes the kept groom back instead.
#include <maya/MDataBlock.h>
#include <maya/MFileIO.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "YMavoCopyFur.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YRandomizer.h"
#include "YmMavoFurNode.h"

struct YmMavoFurNode::KeptGroom {
    std::uint64_t key = 0;
    // The settings the kept groom stood at: the groom density the node hands to growth, and cvsPerStrand.
    double density = 0.0;
    int cvs = 0;
    std::uint64_t before = 0;  // fingerprint of the kept groom
    std::uint64_t after = 0;   // fingerprint of the groom the change gave, once the update has ended
    std::uint64_t bytes = 0;
    float furDensity = 0.0f;
    std::unique_ptr<YMavoFur> strands;
};

namespace {

// At most this many grooms are kept: enough to go back through a few changes in a row.
constexpr std::size_t kMaxKeptGrooms = 8;

// A 64-bit hash of bytes, eight at a time: what it is asked is only whether two grooms are the same.
class Fingerprint {
public:
    void add(const void* data, std::size_t bytes) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, bytes - i);
        mix(tail ^ (std::uint64_t(bytes - i) << 56));
    }
    template <class T>
    void addValue(const T& value) {
        add(&value, sizeof value);
    }
    std::uint64_t value() const { return m_h; }

private:
    void mix(std::uint64_t word) {
        m_h ^= word + 0x9E3779B97F4A7C15ull + (m_h << 6) + (m_h >> 2);
        m_h *= 0xBF58476D1CE4E5B9ull;
        m_h ^= m_h >> 31;
    }
    std::uint64_t m_h = 0x84222325CBF29CE4ull;
};

template <class T>
struct FingerprintAttribute {
    static void Eval(const YMavoStrandAttributes::Attribute<T>& attribute, Fingerprint& print) {
        print.add(attribute.name().data(), attribute.name().size());
        print.addValue(attribute.dim());
        print.addValue(attribute.numStrands());
        print.add(attribute.values().data(), attribute.values().size() * sizeof(T));
    }
};

template <class T>
struct AttributeBytes {
    static void Eval(const YMavoStrandAttributes::Attribute<T>& attribute, std::uint64_t& bytes) {
        bytes += attribute.values().size() * sizeof(T);
    }
};

template <class T>
void addAttribute(Fingerprint& print, const YMavoStrandAttributes::Attribute<T>* attribute) {
    if (attribute) FingerprintAttribute<T>::Eval(*attribute, print);
}

// What a density or vertex-count change alters of a groom that the groom is: its strands, their vertex
// positions, their roots and the per-strand values every groom has, and the density growth last had. The
// colours and the attributes the tool nodes keep of their own (clump ids among them) are left out: the
// tools write them as they show their edits, and an edit undone gives the strands back but not always
// those; taking a kept groom back puts them back as they were with it.
std::uint64_t fingerprintOf(const YMavoFur& fur) {
    Fingerprint print;
    print.addValue(fur.numStrands());
    print.addValue(fur.numVerticesPerStrand());
    print.addValue(fur.density());
    const std::size_t vertices = fur.numStrands() * fur.numVerticesPerStrand();
    print.add(fur.vertexBuffer().positions.data(),
              std::min(vertices, fur.vertexBuffer().positions.size()) * sizeof(Yvec3<float>));
    const YMavoStrandAttributes& a = fur.attributes();
    addAttribute(print, a.flagsAttr());
    addAttribute(print, a.rootSubdF1IndexAttr());
    addAttribute(print, a.rootSubdF1ParamsAttr());
    addAttribute(print, a.rootSubdTextureUVAttr());
    addAttribute(print, a.densityScaleAttr());
    addAttribute(print, a.widthScaleAttr());
    addAttribute(print, a.flexibilityAttr());
    addAttribute(print, a.wetnessAttr());
    return print.value();
}

std::uint64_t keptBytesOf(const YMavoFur& fur) {
    std::uint64_t bytes = std::uint64_t(fur.numStrands()) * fur.numVerticesPerStrand() *
                          (sizeof(Yvec3<float>) + sizeof(YMavoVertexBuffer::ColourAndDist));
    fur.attributes().map<AttributeBytes>(bytes);
    return bytes + std::uint64_t(fur.numStrands()) * sizeof(YMavoStrand);
}

}  // namespace

bool YmMavoFurNode::takeBackKeptGroom(std::uint64_t now, int cvs) {
    // Changes undone together, with nothing evaluated between their undos, are gone back through as a
    // chain: the groom a change gave, then the one it was kept from, until the settings asked for.
    std::vector<std::size_t> chain;
    std::uint64_t print = now;
    while (chain.size() < mKeptGrooms.size()) {
        std::size_t found = mKeptGrooms.size();
        for (std::size_t k = mKeptGrooms.size(); k-- > 0;)
            if (mKeptGrooms[k]->after == print && std::find(chain.begin(), chain.end(), k) == chain.end()) {
                found = k;
                break;
            }
        if (found == mKeptGrooms.size()) return false;
        chain.push_back(found);
        const KeptGroom& kept = *mKeptGrooms[found];
        if (kept.density == mGroomDensity && kept.cvs == cvs) break;
        print = kept.before;
    }
    if (chain.empty()) return false;
    const KeptGroom& kept = *mKeptGrooms[chain.back()];
    if (kept.density != mGroomDensity || kept.cvs != cvs) return false;
    yMavoMsg << yMavoDebug << stageMessagePrefix() << "Kept groom.. taking back the groom of "
             << kept.strands->numStrands() << " strands of " << kept.strands->numVerticesPerStrand()
             << " vertices kept before " << chain.size() << " change(s)" << std::endl;
    mFur.startUpdatingStrands();
    YMavoCopyFur::CopyStrands(mFur, *kept.strands);
    mFur.density() = kept.furDensity;
    mFur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged |
                             YMavoFur::ColoursChanged | YMavoFur::TextureCoordinatesChanged |
                             YMavoFur::DebrisToBeReplaced);
    mFur.rebuildStrandFaces(false);
    mFur.rootExtensionsDirty() = true;
    // Strands added later draw their jitter from the sequence the strands there leave it at.
    mFur.growthRandomizer()->needsResync(true);
    mKeptGroomTakenBack = true;
    std::vector<std::uint64_t> keys;
    for (const std::size_t k : chain) keys.push_back(mKeptGrooms[k]->key);
    std::sort(chain.rbegin(), chain.rend());
    for (const std::size_t k : chain) mKeptGrooms.erase(mKeptGrooms.begin() + std::ptrdiff_t(k));
    // The followers take back what they held of the strands before the changes, latest first, before
    // any of them evaluates on the strands taken back.
    const std::vector<StrandChangeFollower*> followers = strandChangeFollowers();
    for (const std::uint64_t key : keys)
        for (StrandChangeFollower* follower : followers) follower->furGroomTakenBack(key);
    return true;
}

void YmMavoFurNode::keepOrTakeBackGroom(MDataBlock& block) {
    mKeptGroomTakenBack = false;
    mKeptPending.reset();
    const int cvs = cvsPerStrandSetting(block);
    // Only a groom-phase update of strands already there resamples or regrows them.
    if (!mPhaseIsGroom || !mKeptBasisIsSet || mGroomIsJustLoaded || mFur.numStrands() == 0) return;
    if (mGroomDensity == mKeptBasisDensity && cvs == mKeptBasisCvs) return;
    const std::string prefix = stageMessagePrefix();
    // The tool nodes' edits pending when the change was set landed then (settleStrandChange); those still
    // pending come after the change and land on the strands it gives.
    const std::uint64_t now = fingerprintOf(mFur);
    if (takeBackKeptGroom(now, cvs)) return;
    if (!mFur.verticesInStrandOrder()) {
        yMavoMsg << yMavoDebug << prefix
                 << "Kept groom.. the strands' vertices are not in strand order: not kept" << std::endl;
        return;
    }
    const std::uint64_t bytes = keptBytesOf(mFur);
    std::uint64_t held = bytes;
    for (const auto& kept : mKeptGrooms) held += kept->bytes;
    std::string why;
    // The kept grooms count as scratch beside what the update itself needs; the oldest go first.
    while (!mKeptGrooms.empty() &&
           (mKeptGrooms.size() >= kMaxKeptGrooms ||
            !evaluationFits(mFur.numVerticesPerStrand(), mFur.numStrands(), held, why))) {
        held -= mKeptGrooms.front()->bytes;
        mKeptGrooms.erase(mKeptGrooms.begin());
    }
    if (!evaluationFits(mFur.numVerticesPerStrand(), mFur.numStrands(), held, why)) {
        yMavoMsg << yMavoDebug << prefix
                 << "Kept groom.. not kept, too large to keep beside the update: " << why << std::endl;
        return;
    }
    auto kept = std::make_shared<KeptGroom>();
    kept->key = mNextKeptKey++;
    kept->density = mKeptBasisDensity;
    kept->cvs = mKeptBasisCvs;
    kept->before = now;
    kept->bytes = bytes;
    kept->furDensity = mFur.density();
    kept->strands = std::make_unique<YMavoFur>(nullptr, mFur.numVerticesPerStrand());
    kept->strands->startUpdatingStrands();
    YMavoCopyFur::CopyStrands(*kept->strands, mFur);
    mKeptGrooms.push_back(kept);
    mKeptPending = kept;
    yMavoMsg << yMavoDebug << prefix << "Kept groom.. keeping the groom of " << mFur.numStrands()
             << " strands of " << mFur.numVerticesPerStrand() << " vertices before the change" << std::endl;
    std::vector<std::uint64_t> live;
    for (const auto& k : mKeptGrooms) live.push_back(k->key);
    for (StrandChangeFollower* follower : strandChangeFollowers()) follower->furGroomKept(kept->key, live);
}

int YmMavoFurNode::cvsPerStrandSetting(MDataBlock& block) const {
    return mHeldStrandSettings ? mHeldStrandSettings->cvs : block.inputValue(ia_cvsPerStrand).asInt();
}

void YmMavoFurNode::settleStrandChange(const MObject& attribute) {
    const MObject self = thisMObject();
    StrandSettings now;
    now.masterDensity = MPlug(self, ia_masterDensity).asDouble();
    now.groomDensityScale = MPlug(self, ia_groomDensityScale).asDouble();
    now.cvs = MPlug(self, ia_cvsPerStrand).asInt();
    // The settings before this set: the set attribute at the value it replaced, the others as they are.
    StrandSettings before = now;
    if (mStrandSettingsSeenIsSet) {
        if (attribute == ia_masterDensity) before.masterDensity = mStrandSettingsSeen.masterDensity;
        if (attribute == ia_groomDensityScale)
            before.groomDensityScale = mStrandSettingsSeen.groomDensityScale;
        if (attribute == ia_cvsPerStrand) before.cvs = mStrandSettingsSeen.cvs;
    }
    mStrandSettingsSeen = now;
    mStrandSettingsSeenIsSet = true;
    if (mIsComputing || MFileIO::isReadingFile() || mFur.numStrands() == 0) return;
    if (MPlug(self, ia_phase).asShort() != 0) return;
    // A change set or redone before this one and not yet made: made now on its own, as a pull between the
    // two would have made it, so that the update that makes both (and what the followers take in of it) is
    // not one that no sequence of single changes gives, and each has a kept groom to go back to. Changes
    // undone with nothing evaluated between go back through their kept grooms and the followers' kept
    // records as one chain (takeBackKeptGroom), which a tool node coming back by a later undo between the
    // two would otherwise meet half taken back.
    const bool changePending = !MGlobal::isUndoing() && (before.masterDensity != mMasterDensity ||
                                                         before.groomDensityScale != mGroomDensityScale ||
                                                         before.cvs != mCvsPerStrandRead);
    // Only tool nodes edit the strands between updates; without them and without a change pending the
    // update waits for its pull.
    const MPlug array(self, ia_fromToolNodes);
    std::vector<MPlug> connected;
    for (unsigned int i = 0; i < array.numElements(); ++i)
        if (array.elementByPhysicalIndex(i).isDestination())
            connected.push_back(array.elementByPhysicalIndex(i));
    if (connected.empty() && !changePending) return;
    struct Restore {
        bool& flag;
        const StrandSettings*& held;
        ~Restore() { flag = false, held = nullptr; }
    } restore{mIsPullingToolNodes, mHeldStrandSettings};
    if (changePending) mHeldStrandSettings = &before;
    {
        // What the tool nodes write into the strands is their edit, as in the tools stage.
        mIsPullingToolNodes = true;
        for (const MPlug& element : connected) element.asBool();
        mIsPullingToolNodes = false;
    }
    MPlug(self, ca_update).asBool();
}

void YmMavoFurNode::finishKeptGroom(MDataBlock& block) {
    if (mKeptPending) {
        mKeptPending->after = fingerprintOf(mFur);
        // A change that left the groom as it was has nothing to take back.
        if (mKeptPending->after == mKeptPending->before)
            mKeptGrooms.erase(std::find(mKeptGrooms.begin(), mKeptGrooms.end(), mKeptPending));
        mKeptPending.reset();
        // The edits pending beside the change (redone after it, with nothing evaluated between) land on
        // the strands it gave, the tool nodes having followed it: the fingerprint above is the groom of the
        // change alone, which undoing those edits gives again.
        compute_update_tools(block);
    }
    if (!mPhaseIsGroom) return;
    mKeptBasisIsSet = true;
    mKeptBasisDensity = mGroomDensity;
    mKeptBasisCvs = cvsPerStrandSetting(block);
}
