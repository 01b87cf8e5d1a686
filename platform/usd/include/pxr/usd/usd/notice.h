#ifndef PXR_USD_USD_NOTICE_H
#define PXR_USD_USD_NOTICE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/notice.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/object.h"

#include <map>

PXR_NAMESPACE_OPEN_SCOPE

/// The notices a stage sends, with the stage as sender.
class UsdNotice {
public:
    /// Base of the stage's notices.
    class StageNotice : public TfNotice {
    public:
        USD_API explicit StageNotice(const UsdStageWeakPtr &stage);
        USD_API ~StageNotice() override;
        const UsdStageWeakPtr &GetStage() const { return _stage; }

    private:
        UsdStageWeakPtr _stage;
    };

    /// Sent after every change of the stage's contents, after ObjectsChanged.
    class StageContentsChanged : public StageNotice {
    public:
        explicit StageContentsChanged(const UsdStageWeakPtr &stage) : StageNotice(stage) {}
        USD_API ~StageContentsChanged() override;
    };

    /// Which objects an edit of the stage's layers changed: resynced paths (the object and
    /// everything below it must be read again: specs added or removed, composition changed) and
    /// paths whose information changed only (values, metadata, targets, connections), each with
    /// the fields that changed.
    class ObjectsChanged : public StageNotice {
        using _PathsToChangesMap = std::map<SdfPath, TfTokenVector>;

    public:
        USD_API ~ObjectsChanged() override;

        /// Resynced or changed in its information.
        USD_API bool AffectedObject(const UsdObject &obj) const;
        /// The object lies at or below a resynced path.
        USD_API bool ResyncedObject(const UsdObject &obj) const;
        /// The object lies at or below a path whose information changed (and was not resynced).
        USD_API bool ChangedInfoOnly(const UsdObject &obj) const;

        /// The paths of one kind of change, in path order.
        class PathRange {
        public:
            class iterator {
            public:
                using iterator_category = std::forward_iterator_tag;
                using value_type = const SdfPath;
                using difference_type = std::ptrdiff_t;
                using pointer = const SdfPath *;
                using reference = const SdfPath &;

                iterator() = default;
                reference operator*() const { return _it->first; }
                pointer operator->() const { return &_it->first; }
                iterator &operator++() {
                    ++_it;
                    return *this;
                }
                iterator operator++(int) {
                    iterator r = *this;
                    ++_it;
                    return r;
                }
                bool operator==(const iterator &o) const { return _it == o._it; }
                bool operator!=(const iterator &o) const { return _it != o._it; }
                /// The fields that changed at this path.
                const TfTokenVector &GetChangedFields() const { return _it->second; }

            private:
                friend class PathRange;
                explicit iterator(_PathsToChangesMap::const_iterator it) : _it(it) {}
                _PathsToChangesMap::const_iterator _it;
            };
            using const_iterator = iterator;

            PathRange() = default;
            bool empty() const { return !_changes || _changes->empty(); }
            size_t size() const { return _changes ? _changes->size() : 0; }
            iterator begin() const { return iterator(_changes ? _changes->begin() : _PathsToChangesMap::const_iterator()); }
            iterator end() const { return iterator(_changes ? _changes->end() : _PathsToChangesMap::const_iterator()); }
            const_iterator find(const SdfPath &path) const {
                return _changes ? const_iterator(_changes->find(path)) : end();
            }

        private:
            friend class ObjectsChanged;
            explicit PathRange(const _PathsToChangesMap *changes) : _changes(changes) {}
            const _PathsToChangesMap *_changes = nullptr;
        };

        PathRange GetResyncedPaths() const { return PathRange(&_resyncChanges); }
        PathRange GetChangedInfoOnlyPaths() const { return PathRange(&_infoChanges); }

        /// The fields changed at the object's path (resynced or changed in its information).
        USD_API TfTokenVector GetChangedFields(const UsdObject &obj) const;
        USD_API TfTokenVector GetChangedFields(const SdfPath &path) const;
        USD_API bool HasChangedFields(const UsdObject &obj) const;
        USD_API bool HasChangedFields(const SdfPath &path) const;

    private:
        friend class UsdStage;
        ObjectsChanged(const UsdStageWeakPtr &stage, const _PathsToChangesMap *resyncChanges,
                       const _PathsToChangesMap *infoChanges)
            : StageNotice(stage), _resyncChanges(*resyncChanges), _infoChanges(*infoChanges) {}

        _PathsToChangesMap _resyncChanges;
        _PathsToChangesMap _infoChanges;
    };
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
