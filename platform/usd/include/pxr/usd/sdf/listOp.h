#ifndef PXR_USD_SDF_LIST_OP_H
#define PXR_USD_SDF_LIST_OP_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/payload.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// The lists a list op holds.
enum SdfListOpType {
    SdfListOpTypeExplicit,
    SdfListOpTypeAdded,
    SdfListOpTypeDeleted,
    SdfListOpTypeOrdered,
    SdfListOpTypePrepended,
    SdfListOpTypeAppended
};

/// An edit of a list: either an explicit list that replaces what is below, or deletions,
/// prependings and appendings applied to it (plus the older added and ordered lists).
template <typename T>
class SdfListOp {
public:
    typedef T ItemType;
    typedef std::vector<ItemType> ItemVector;
    typedef ItemType value_type;
    typedef ItemVector value_vector_type;

    SDF_API static SdfListOp CreateExplicit(const ItemVector &explicitItems = ItemVector());
    SDF_API static SdfListOp Create(const ItemVector &prependedItems = ItemVector(),
                                    const ItemVector &appendedItems = ItemVector(),
                                    const ItemVector &deletedItems = ItemVector());

    SDF_API SdfListOp();

    SDF_API void Swap(SdfListOp<T> &rhs);

    /// Whether any list holds an item (an explicit list counts even when empty).
    bool HasKeys() const {
        return IsExplicit() || !_added.empty() || !_prepended.empty() || !_appended.empty() || !_deleted.empty() ||
               !_ordered.empty();
    }
    SDF_API bool HasItem(const T &item) const;
    bool IsExplicit() const { return _isExplicit; }

    const ItemVector &GetExplicitItems() const { return _explicit; }
    const ItemVector &GetAddedItems() const { return _added; }
    const ItemVector &GetPrependedItems() const { return _prepended; }
    const ItemVector &GetAppendedItems() const { return _appended; }
    const ItemVector &GetDeletedItems() const { return _deleted; }
    const ItemVector &GetOrderedItems() const { return _ordered; }
    SDF_API const ItemVector &GetItems(SdfListOpType type) const;

    /// The list this op gives when applied to an empty list.
    SDF_API ItemVector GetAppliedItems() const;

    /// Sets the explicit list (duplicates dropped, first kept) and makes the op explicit.
    SDF_API void SetExplicitItems(const ItemVector &items);
    SDF_API void SetAddedItems(const ItemVector &items);
    /// Sets the prepended list (duplicates dropped) and makes the op non-explicit.
    SDF_API void SetPrependedItems(const ItemVector &items);
    SDF_API void SetAppendedItems(const ItemVector &items);
    SDF_API void SetDeletedItems(const ItemVector &items);
    SDF_API void SetOrderedItems(const ItemVector &items);
    SDF_API void SetItems(const ItemVector &items, SdfListOpType type);

    /// Removes every item and makes the op non-explicit.
    SDF_API void Clear();
    SDF_API void ClearAndMakeExplicit();

    /// Applies the op to vec: an explicit op replaces it; otherwise deleted items go, prepended
    /// items move (or are added) to the front in their order, appended items to the back, added
    /// items are appended when absent, and ordered items are put in their relative order.
    SDF_API void ApplyOperations(ItemVector *vec) const;
    /// This op applied over a weaker op: an explicit result when either is explicit, nothing
    /// when the combination cannot be expressed as one op.
    SDF_API std::optional<SdfListOp<T>> ApplyOperations(const SdfListOp<T> &inner) const;

    bool operator==(const SdfListOp<T> &rhs) const {
        return _isExplicit == rhs._isExplicit && _explicit == rhs._explicit && _added == rhs._added &&
               _prepended == rhs._prepended && _appended == rhs._appended && _deleted == rhs._deleted &&
               _ordered == rhs._ordered;
    }
    bool operator!=(const SdfListOp<T> &rhs) const { return !(*this == rhs); }

private:
    bool _isExplicit = false;
    ItemVector _explicit, _added, _prepended, _appended, _deleted, _ordered;
};

typedef SdfListOp<int> SdfIntListOp;
typedef SdfListOp<unsigned int> SdfUIntListOp;
typedef SdfListOp<int64_t> SdfInt64ListOp;
typedef SdfListOp<uint64_t> SdfUInt64ListOp;
typedef SdfListOp<TfToken> SdfTokenListOp;
typedef SdfListOp<std::string> SdfStringListOp;
typedef SdfListOp<SdfPath> SdfPathListOp;
typedef SdfListOp<SdfPayload> SdfPayloadListOp;

template <class T>
SDF_API std::ostream &operator<<(std::ostream &, const SdfListOp<T> &);

template <class T>
size_t hash_value(const SdfListOp<T> &op) {
    return op.GetAppliedItems().size() * 31 + op.IsExplicit();
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
