/*
 * Answers which objects a change notice touches, from two maps of changed paths to field names:
 * one for resyncs and one for info changes. Whether an object is affected is decided by its path
 * or the nearest changed ancestor, while the changed fields are looked up at the exact path.
 */
#include "pxr/usd/usd/notice.h"

PXR_NAMESPACE_OPEN_SCOPE

UsdNotice::StageNotice::StageNotice(const UsdStageWeakPtr &stage) : _stage(stage) {}
UsdNotice::StageNotice::~StageNotice() = default;
UsdNotice::StageContentsChanged::~StageContentsChanged() = default;
UsdNotice::ObjectsChanged::~ObjectsChanged() = default;

namespace {

// The entry of the longest path in changes that is a prefix of path.
template <class Map>
typename Map::const_iterator longestPrefix(const Map &changes, const SdfPath &path) {
    // With entries for /A and /A/B, the path /A/B/C finds /A/B. The root is looked up before the
    // loop ends, so an entry there covers the paths below it.
    for (SdfPath p = path; !p.IsEmpty(); p = p.GetParentPath()) {
        auto it = changes.find(p);
        if (it != changes.end())
            return it;
        if (p.IsAbsoluteRootPath())
            break;
    }
    return changes.end();
}

}  // namespace

bool UsdNotice::ObjectsChanged::ResyncedObject(const UsdObject &obj) const {
    return longestPrefix(_resyncChanges, obj.GetPath()) != _resyncChanges.end();
}

// Consults the info map alone, so it can be true together with ResyncedObject when both maps hold
// a prefix of the path.
bool UsdNotice::ObjectsChanged::ChangedInfoOnly(const UsdObject &obj) const {
    return longestPrefix(_infoChanges, obj.GetPath()) != _infoChanges.end();
}

bool UsdNotice::ObjectsChanged::AffectedObject(const UsdObject &obj) const {
    return ResyncedObject(obj) || ChangedInfoOnly(obj);
}

// Ancestors are not searched, so an object can count as resynced through its parent and still have
// no changed fields here. Resync fields come first, and a field listed in both maps appears twice.
TfTokenVector UsdNotice::ObjectsChanged::GetChangedFields(const SdfPath &path) const {
    TfTokenVector fields;
    for (const _PathsToChangesMap *m : {&_resyncChanges, &_infoChanges}) {
        auto it = m->find(path);
        if (it != m->end())
            fields.insert(fields.end(), it->second.begin(), it->second.end());
    }
    return fields;
}

TfTokenVector UsdNotice::ObjectsChanged::GetChangedFields(const UsdObject &obj) const {
    return GetChangedFields(obj.GetPath());
}

bool UsdNotice::ObjectsChanged::HasChangedFields(const SdfPath &path) const { return !GetChangedFields(path).empty(); }

bool UsdNotice::ObjectsChanged::HasChangedFields(const UsdObject &obj) const {
    return HasChangedFields(obj.GetPath());
}

PXR_NAMESPACE_CLOSE_SCOPE
