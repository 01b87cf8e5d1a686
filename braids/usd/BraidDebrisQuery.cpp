#include "usd/BraidDebrisQuery.h"

#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/gprim.h>

#include <vector>

#include "schema/BraidCurves.h"
#include "schema/BraidDebris.h"
#include "schema/BraidTokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

struct BraidDebrisQuery::Internals {
    std::vector<UsdPrim> debrisPrims;
    std::vector<UsdPrim> prototypePrims;
    std::vector<std::uint32_t> numPrototypesPerDebris;
};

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

std::size_t BraidDebrisQuery::getNumDebrisNodes() const { return internals->debrisPrims.size(); }
std::size_t BraidDebrisQuery::getNumPrototypes() const { return internals->prototypePrims.size(); }
const UsdPrim* BraidDebrisQuery::getAllDebrisPrims() const { return internals->debrisPrims.data(); }
const UsdPrim* BraidDebrisQuery::getAllPrototypesPrims() const { return internals->prototypePrims.data(); }
const std::uint32_t* BraidDebrisQuery::getNumPrototypesPerDebris() const {
    return internals->numPrototypesPerDebris.data();
}

}  // namespace orvo::trelix::usd
