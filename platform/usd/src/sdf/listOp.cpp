#include "pxr/usd/sdf/listOp.h"
#include "pxr/base/tf/hash.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Drops repeats, keeping first occurrences; answers whether there were none.
template <class T>
bool Dedup(const std::vector<T> &in, std::vector<T> *out) {
    std::vector<T> result;
    result.reserve(in.size());
    for (const T &x : in)
        if (std::find(result.begin(), result.end(), x) == result.end())
            result.push_back(x);
    const bool unique = result.size() == in.size();
    *out = std::move(result);
    return unique;
}

template <class T>
void Remove(std::vector<T> &v, const T &x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

template <class T>
void PrintList(std::ostream &out, const char *label, const std::vector<T> &items) {
    out << label << ": [";
    for (size_t i = 0; i < items.size(); ++i)
        out << (i ? ", " : "") << items[i];
    out << "]";
}

}  // namespace

template <class T>
SdfListOp<T>::SdfListOp() = default;

template <class T>
SdfListOp<T> SdfListOp<T>::CreateExplicit(const ItemVector &explicitItems) {
    SdfListOp<T> op;
    op.SetExplicitItems(explicitItems);
    return op;
}

template <class T>
SdfListOp<T> SdfListOp<T>::Create(const ItemVector &prependedItems, const ItemVector &appendedItems,
                                  const ItemVector &deletedItems) {
    SdfListOp<T> op;
    op.SetPrependedItems(prependedItems);
    op.SetAppendedItems(appendedItems);
    op.SetDeletedItems(deletedItems);
    return op;
}

template <class T>
void SdfListOp<T>::Swap(SdfListOp<T> &rhs) {
    std::swap(*this, rhs);
}

template <class T>
bool SdfListOp<T>::HasItem(const T &item) const {
    if (_isExplicit)
        return std::find(_explicit.begin(), _explicit.end(), item) != _explicit.end();
    for (const ItemVector *v : {&_added, &_prepended, &_appended, &_deleted, &_ordered})
        if (std::find(v->begin(), v->end(), item) != v->end())
            return true;
    return false;
}

template <class T>
const typename SdfListOp<T>::ItemVector &SdfListOp<T>::GetItems(SdfListOpType type) const {
    switch (type) {
    case SdfListOpTypeExplicit: return _explicit;
    case SdfListOpTypeAdded: return _added;
    case SdfListOpTypeDeleted: return _deleted;
    case SdfListOpTypeOrdered: return _ordered;
    case SdfListOpTypePrepended: return _prepended;
    case SdfListOpTypeAppended: return _appended;
    }
    return _explicit;
}

template <class T>
typename SdfListOp<T>::ItemVector SdfListOp<T>::GetAppliedItems() const {
    ItemVector out;
    ApplyOperations(&out);
    return out;
}

template <class T>
void SdfListOp<T>::SetExplicitItems(const ItemVector &items) {
    _isExplicit = true;
    Dedup(items, &_explicit);
}
template <class T>
void SdfListOp<T>::SetAddedItems(const ItemVector &items) {
    _isExplicit = false;
    _added = items;
}
template <class T>
void SdfListOp<T>::SetPrependedItems(const ItemVector &items) {
    _isExplicit = false;
    Dedup(items, &_prepended);
}
template <class T>
void SdfListOp<T>::SetAppendedItems(const ItemVector &items) {
    _isExplicit = false;
    Dedup(items, &_appended);
}
template <class T>
void SdfListOp<T>::SetDeletedItems(const ItemVector &items) {
    _isExplicit = false;
    Dedup(items, &_deleted);
}
template <class T>
void SdfListOp<T>::SetOrderedItems(const ItemVector &items) {
    _isExplicit = false;
    _ordered = items;
}

template <class T>
void SdfListOp<T>::SetItems(const ItemVector &items, SdfListOpType type) {
    switch (type) {
    case SdfListOpTypeExplicit: SetExplicitItems(items); break;
    case SdfListOpTypeAdded: SetAddedItems(items); break;
    case SdfListOpTypeDeleted: SetDeletedItems(items); break;
    case SdfListOpTypeOrdered: SetOrderedItems(items); break;
    case SdfListOpTypePrepended: SetPrependedItems(items); break;
    case SdfListOpTypeAppended: SetAppendedItems(items); break;
    }
}

template <class T>
void SdfListOp<T>::Clear() {
    *this = SdfListOp<T>();
}

template <class T>
void SdfListOp<T>::ClearAndMakeExplicit() {
    *this = SdfListOp<T>();
    _isExplicit = true;
}

template <class T>
void SdfListOp<T>::ApplyOperations(ItemVector *vec) const {
    if (!vec)
        return;
    if (_isExplicit) {
        *vec = _explicit;
        return;
    }
    ItemVector v = *vec;
    for (const T &d : _deleted)
        Remove(v, d);
    for (const T &a : _added)
        if (std::find(v.begin(), v.end(), a) == v.end())
            v.push_back(a);
    for (const T &p : _prepended)
        Remove(v, p);
    v.insert(v.begin(), _prepended.begin(), _prepended.end());
    for (const T &a : _appended)
        Remove(v, a);
    v.insert(v.end(), _appended.begin(), _appended.end());
    if (!_ordered.empty()) {
        // Items named in the order take the slots those items held, in the order's sequence;
        // the others stay where they are.
        ItemVector named;
        for (const T &o : _ordered)
            if (std::find(v.begin(), v.end(), o) != v.end() && std::find(named.begin(), named.end(), o) == named.end())
                named.push_back(o);
        size_t next = 0;
        for (T &x : v)
            if (std::find(named.begin(), named.end(), x) != named.end())
                x = named[next++];
    }
    *vec = std::move(v);
}

template <class T>
std::optional<SdfListOp<T>> SdfListOp<T>::ApplyOperations(const SdfListOp<T> &inner) const {
    if (_isExplicit)
        return *this;
    if (inner._isExplicit) {
        ItemVector items = inner._explicit;
        ApplyOperations(&items);
        return CreateExplicit(items);
    }
    if (!_added.empty() || !_ordered.empty() || !inner._added.empty() || !inner._ordered.empty())
        return std::nullopt;
    // Both are prepend/append/delete edits: the stronger op's lists win over the weaker's.
    SdfListOp<T> out;
    ItemVector deleted = inner._deleted, prepended = inner._prepended, appended = inner._appended;
    for (const T &d : _deleted) {
        Remove(prepended, d);
        Remove(appended, d);
        if (std::find(deleted.begin(), deleted.end(), d) == deleted.end())
            deleted.push_back(d);
    }
    for (const T &p : _prepended) {
        Remove(deleted, p);
        Remove(prepended, p);
        Remove(appended, p);
    }
    for (const T &a : _appended) {
        Remove(deleted, a);
        Remove(prepended, a);
        Remove(appended, a);
    }
    ItemVector newPrepended = _prepended;
    newPrepended.insert(newPrepended.end(), prepended.begin(), prepended.end());
    ItemVector newAppended = appended;
    newAppended.insert(newAppended.end(), _appended.begin(), _appended.end());
    out.SetDeletedItems(deleted);
    out.SetPrependedItems(newPrepended);
    out.SetAppendedItems(newAppended);
    return out;
}

template <class T>
std::ostream &operator<<(std::ostream &out, const SdfListOp<T> &op) {
    out << "SdfListOp(";
    if (op.IsExplicit()) {
        PrintList(out, "Explicit Items", op.GetExplicitItems());
    } else {
        bool first = true;
        const std::pair<const char *, SdfListOpType> lists[] = {
            {"Deleted Items", SdfListOpTypeDeleted},   {"Added Items", SdfListOpTypeAdded},
            {"Prepended Items", SdfListOpTypePrepended}, {"Appended Items", SdfListOpTypeAppended},
            {"Ordered Items", SdfListOpTypeOrdered}};
        for (const auto &l : lists)
            if (!op.GetItems(l.second).empty()) {
                if (!first)
                    out << ", ";
                PrintList(out, l.first, op.GetItems(l.second));
                first = false;
            }
    }
    return out << ")";
}

#define MAVO_SDF_INSTANTIATE_LIST_OP(T)                                                           \
    template class SdfListOp<T>;                                                                  \
    template std::ostream &operator<<(std::ostream &, const SdfListOp<T> &);
MAVO_SDF_INSTANTIATE_LIST_OP(int)
MAVO_SDF_INSTANTIATE_LIST_OP(unsigned int)
MAVO_SDF_INSTANTIATE_LIST_OP(int64_t)
MAVO_SDF_INSTANTIATE_LIST_OP(uint64_t)
MAVO_SDF_INSTANTIATE_LIST_OP(TfToken)
MAVO_SDF_INSTANTIATE_LIST_OP(std::string)
MAVO_SDF_INSTANTIATE_LIST_OP(SdfPath)
MAVO_SDF_INSTANTIATE_LIST_OP(SdfPayload)

PXR_NAMESPACE_CLOSE_SCOPE
