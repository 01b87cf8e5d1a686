#ifndef PXR_USD_USD_LIST_EDITS_H
#define PXR_USD_USD_LIST_EDITS_H

// Placing and removing one item of a list op at the edit target, as relationships' targets and
// prims' payloads are edited.
#include "pxr/pxr.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/usd/common.h"

#include <algorithm>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

template <class T>
void Usd_EraseListItem(std::vector<T> *items, const T &item) {
    items->erase(std::remove(items->begin(), items->end(), item), items->end());
}

/// Puts item at the position: in an explicit list at its front or back; otherwise into the
/// prepended or appended items (front or back), out of the other lists that could hold it.
template <class T>
void Usd_InsertListItem(SdfListOp<T> *op, const T &item, UsdListPosition position) {
    const bool front = position == UsdListPositionFrontOfPrependList || position == UsdListPositionFrontOfAppendList;
    auto place = [&](std::vector<T> items) {
        Usd_EraseListItem(&items, item);
        items.insert(front ? items.begin() : items.end(), item);
        return items;
    };
    if (op->IsExplicit()) {
        op->SetExplicitItems(place(op->GetExplicitItems()));
        return;
    }
    std::vector<T> deleted = op->GetDeletedItems();
    Usd_EraseListItem(&deleted, item);
    op->SetDeletedItems(deleted);
    if (position == UsdListPositionFrontOfPrependList || position == UsdListPositionBackOfPrependList) {
        std::vector<T> appended = op->GetAppendedItems();
        Usd_EraseListItem(&appended, item);
        op->SetAppendedItems(appended);
        op->SetPrependedItems(place(op->GetPrependedItems()));
    } else {
        std::vector<T> prepended = op->GetPrependedItems();
        Usd_EraseListItem(&prepended, item);
        op->SetPrependedItems(prepended);
        op->SetAppendedItems(place(op->GetAppendedItems()));
    }
}

/// Takes item out of an explicit list, or out of the added lists and into the deleted ones.
template <class T>
void Usd_RemoveListItem(SdfListOp<T> *op, const T &item) {
    if (op->IsExplicit()) {
        std::vector<T> items = op->GetExplicitItems();
        Usd_EraseListItem(&items, item);
        op->SetExplicitItems(items);
        return;
    }
    for (SdfListOpType t : {SdfListOpTypeAdded, SdfListOpTypePrepended, SdfListOpTypeAppended}) {
        std::vector<T> items = op->GetItems(t);
        Usd_EraseListItem(&items, item);
        op->SetItems(items, t);
    }
    std::vector<T> deleted = op->GetDeletedItems();
    Usd_EraseListItem(&deleted, item);
    deleted.push_back(item);
    op->SetDeletedItems(deleted);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
