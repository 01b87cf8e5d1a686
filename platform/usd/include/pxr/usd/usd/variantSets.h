#ifndef PXR_USD_USD_VARIANT_SETS_H
#define PXR_USD_USD_VARIANT_SETS_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/editTarget.h"
#include "pxr/usd/usd/prim.h"

#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// One variant set of a prim: its variants and selection, authored at the stage's edit target
/// (through its path mapping), read from what the layer stack composes.
class UsdVariantSet {
public:
    /// Adds the variant (and its set) at the edit target; its name joins no list.
    USD_API bool AddVariant(const std::string &variantName,
                            UsdListPosition position = UsdListPositionBackOfPrependList);
    /// The names of the set's variants in every layer of the stack, sorted.
    USD_API std::vector<std::string> GetVariantNames() const;
    USD_API bool HasAuthoredVariant(const std::string &variantName) const;
    /// The strongest selection; empty when none is authored.
    USD_API std::string GetVariantSelection() const;
    USD_API bool HasAuthoredVariantSelection(std::string *value = nullptr) const;
    /// Authors the selection at the edit target; an empty name clears it there.
    USD_API bool SetVariantSelection(const std::string &variantName);
    USD_API bool ClearVariantSelection();
    /// The edit target of the selected variant in layer (the stage's edit target's layer when
    /// none is given); a null edit target when nothing is selected.
    USD_API UsdEditTarget GetVariantEditTarget(const SdfLayerHandle &layer = SdfLayerHandle()) const;

    UsdPrim const &GetPrim() const { return _prim; }
    std::string const &GetName() const { return _variantSetName; }
    bool IsValid() const { return static_cast<bool>(_prim); }
    explicit operator bool() const { return IsValid(); }

private:
    UsdVariantSet(const UsdPrim &prim, const std::string &variantSetName)
        : _prim(prim), _variantSetName(variantSetName) {}

    UsdPrim _prim;
    std::string _variantSetName;

    friend class UsdPrim;
    friend class UsdVariantSets;
};

/// The variant sets of a prim.
class UsdVariantSets {
public:
    /// Adds the set's name to the edit target's variant set names at the position, and its spec.
    USD_API UsdVariantSet AddVariantSet(const std::string &variantSetName,
                                        UsdListPosition position = UsdListPositionBackOfPrependList);
    /// The names the layer stack's list ops compose to.
    USD_API bool GetNames(std::vector<std::string> *names) const;
    USD_API std::vector<std::string> GetNames() const;
    UsdVariantSet operator[](const std::string &variantSetName) const { return GetVariantSet(variantSetName); }
    USD_API UsdVariantSet GetVariantSet(const std::string &variantSetName) const;
    USD_API bool HasVariantSet(const std::string &variantSetName) const;
    USD_API std::string GetVariantSelection(const std::string &variantSetName) const;
    USD_API bool SetSelection(const std::string &variantSetName, const std::string &variantName);
    /// The strongest selection of each set that has one.
    USD_API SdfVariantSelectionMap GetAllVariantSelections() const;

private:
    explicit UsdVariantSets(const UsdPrim &prim) : _prim(prim) {}

    UsdPrim _prim;

    friend class UsdPrim;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
