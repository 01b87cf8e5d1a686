#include "usd/BraidDebrisQuery.h"

#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/gprim.h>

#include <vector>

#include "core/BraidSet.h"
#include "core/BraidSettings.h"
#include "schema/BraidCurves.h"
#include "schema/BraidDebris.h"
#include "schema/BraidTokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

struct BraidDebrisQuery::Internals {
    std::vector<UsdPrim> debrisPrims;
    std::vector<UsdPrim> prototypePrims;
    std::vector<std::uint32_t> numPrototypesPerDebris;

    void updateDebrisProperties(BraidSet& braids, std::size_t i) const;
};

namespace {

/// The attribute's default value, or `fallback` when it yields none (time samples do not count).
double DefaultOr(const UsdAttribute& attr, double fallback) {
    double value;
    return attr && attr.Get(&value, UsdTimeCode::Default()) ? value : fallback;
}

}  // namespace

std::uint32_t GetDebrisFrameAndSeed(const jentra::trelix::usd::BraidDebris& debris) {
    const jentra::trelix::usd::TokensType& tk = *jentra::trelix::usd::Tokens;
    const UsdTimeCode t = UsdTimeCode::Default();
    std::uint32_t word = 0;
    int seed = 0;
    const UsdAttribute seedAttr = debris.GetDebrisRandomSeedAttr();
    // The generator keeps the seed's low 27 bits.
    if (seedAttr && seedAttr.Get(&seed, t)) word = static_cast<std::uint32_t>(seed) << 5;
    TfToken axes, flip;
    const UsdAttribute axesAttr = debris.GetDebrisFrontUpVectorsAttr();
    if (axesAttr && axesAttr.Get(&axes, t)) {
        const TfToken* codes[] = {&tk.xY, &tk.xZ, &tk.yZ, &tk.yX, &tk.zX, &tk.zY};
        for (std::uint32_t k = 0; k < 6; ++k)
            if (axes == *codes[k]) word |= k << 2;
    }
    const UsdAttribute flipAttr = debris.GetDebrisFrontUpFlipAttr();
    if (flipAttr && flipAttr.Get(&flip, t)) {
        if (flip == tk.flipUp)
            word |= 1;
        else if (flip == tk.flipFront)
            word |= 2;
        else if (flip == tk.flipUpAndFront)
            word |= 3;
    }
    return word;
}

BraidDebrisQuery::BraidDebrisQuery(const jentra::trelix::usd::BraidCurves& curves)
    : internals(std::make_unique<Internals>()) {
    Internals& in = *internals;
    const UsdRelationship rel = curves.GetDebrisNodesRel();
    SdfPathVector targets;
    if (!rel || !rel.GetForwardedTargets(&targets)) return;
    const UsdStagePtr stage = rel.GetStage();
    in.debrisPrims.reserve(targets.size());
    for (const SdfPath& path : targets) {
        const jentra::trelix::usd::BraidDebris debris(stage->GetPrimAtPath(path));
        if (!debris) continue;
        const std::size_t before = in.prototypePrims.size();
        SdfPathVector prototypes;
        const UsdRelationship protoRel = debris.GetPrototypesRel();
        // A debris prim whose prototypes are not authored at all gets no index (the schema
        // provides the relationship, so its mere presence says nothing).
        if (!protoRel || !protoRel.HasAuthoredTargets() || !protoRel.GetForwardedTargets(&prototypes)) continue;
        for (const SdfPath& p : prototypes) {
            const UsdPrim prim = stage->GetPrimAtPath(p);
            if (prim && UsdGeomGprim(prim)) in.prototypePrims.push_back(prim);
        }
        in.debrisPrims.push_back(debris.GetPrim());
        in.numPrototypesPerDebris.push_back(static_cast<std::uint32_t>(in.prototypePrims.size() - before));
    }
}

BraidDebrisQuery::~BraidDebrisQuery() = default;

void BraidDebrisQuery::Internals::updateDebrisProperties(BraidSet& braids, std::size_t i) const {
    const std::size_t n = debrisPrims.size();
    if (i >= n) return;
    const jentra::trelix::usd::BraidDebris debris(debrisPrims[i]);
    DebrisProperties p;
    if (debris) {
        p.DebrisDensity = DefaultOr(debris.GetDebrisDensityAttr(), 0.0);
        p.DebrisTiltAngle = DefaultOr(debris.GetDebrisTiltAngleAttr(), 0.0);
        p.DebrisSpinAngle = DefaultOr(debris.GetDebrisSpinAngleAttr(), 0.0);
        p.DebrisMaxDepth = DefaultOr(debris.GetDebrisMaxDepthAttr(), 0.0);
        p.DebrisScaleMin = DefaultOr(debris.GetDebrisScaleMinAttr(), 1.0);
        p.DebrisScaleMax = DefaultOr(debris.GetDebrisScaleMaxAttr(), 1.0);
        p.DebrisScaleDistrBalance = DefaultOr(debris.GetDebrisScaleDistrBalanceAttr(), 0.0);
        p.DebrisScaleDistrBias = DefaultOr(debris.GetDebrisScaleDistrBiasAttr(), 0.0);
        AdmitDebrisSettings(p);
        // The library keeps the word signed; the bits are the same.
        p.DebrisFrameAndSeed = static_cast<std::int32_t>(GetDebrisFrameAndSeed(debris));
    }
    const std::size_t slots = braids.getNumBraids();
    for (std::size_t b = 0; b < slots; ++b) {
        std::vector<std::unique_ptr<DebrisData>>* list = braids.editBraidDebris(b);
        if (!list) continue;
        list->resize(n);
        std::unique_ptr<DebrisData>& entry = (*list)[i];
        if (!debris) {
            // Removed or retyped since the query was built: nothing is placed for it.
            entry.reset();
            continue;
        }
        if (!entry) entry = std::make_unique<DebrisData>();
        entry->properties = p;
        // Unchanged settings are placed again too: the caller asked for a new placement.
        entry->instances.offsets.clear();
        entry->instances.instances.clear();
    }
}

void BraidDebrisQuery::updateInputDebrisProperties(BraidSet& braids, std::size_t i) const {
    internals->updateDebrisProperties(braids, i);
}

std::size_t BraidDebrisQuery::getNumDebrisNodes() const { return internals->debrisPrims.size(); }
std::size_t BraidDebrisQuery::getNumPrototypes() const { return internals->prototypePrims.size(); }
const UsdPrim* BraidDebrisQuery::getAllDebrisPrims() const { return internals->debrisPrims.data(); }
const UsdPrim* BraidDebrisQuery::getAllPrototypesPrims() const { return internals->prototypePrims.data(); }
const std::uint32_t* BraidDebrisQuery::getNumPrototypesPerDebris() const {
    return internals->numPrototypesPerDebris.data();
}

}  // namespace orvo::trelix::usd
