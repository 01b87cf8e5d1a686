/*
 * Holds a layer's scene description as a table from path to spec and answers queries and edits on
 * it. The table is flat: the hierarchy lives in child-name list fields on the parents, so creating
 * or removing a spec has to change list and table together, and Traverse follows the lists alone.
 * Edits write through raw helpers and then call notify, which hands the change to the registered
 * callbacks once the data is in place. Creating a property first creates the prims and variants
 * above it. The mutex guards the callback list; the spec table has no lock here.
 */
#include "pxr/usd/sdf/layer.h"
#include "fileIO.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/sdf/attributeSpec.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/schema.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

PXR_NAMESPACE_OPEN_SCOPE

namespace {
// One entry of the layer's table. GetSpecType reports SdfSpecTypeUnknown for a missing spec too,
// so a new entry needs its real type before callers can tell it from nothing that way.
struct Spec {
    SdfSpecType type = SdfSpecTypeUnknown;
    // Fields in the order they were first set, so listings and written text are stable.
    std::vector<std::pair<TfToken, VtValue>> fields;

    // A linear search, which relies on SetFieldRaw keeping each name once. The pointer goes into
    // the vector, so it is stale after a field is added or erased.
    const VtValue *Find(const TfToken &name) const {
        for (const auto &f : fields)
            if (f.first == name)
                return &f.second;
        return nullptr;
    }
};
}  // namespace

struct Sdf_LayerData {
    std::unordered_map<SdfPath, Spec, SdfPath::Hash> specs;

    // The pseudo-root exists from the start, so layer-wide fields such as the sublayers and the
    // default prim have a spec to sit on, and the first root prim has a parent to be listed in.
    Sdf_LayerData() { specs[SdfPath::AbsoluteRootPath()].type = SdfSpecTypePseudoRoot; }
    // Returns null for an absent path without adding it. Indexing specs instead would insert an
    // entry of unknown type, and HasSpec would then report a spec there. Entries keep their
    // address when the map grows, so the pointer holds until that entry is erased.
    Spec *Get(const SdfPath &p) {
        auto it = specs.find(p);
        return it == specs.end() ? nullptr : &it->second;
    }
    const Spec *Get(const SdfPath &p) const {
        auto it = specs.find(p);
        return it == specs.end() ? nullptr : &it->second;
    }
};

namespace {

// Returns a copy, empty when the spec or its list is missing or the field holds another type, so a
// caller can loop over the names while the stored list changes.
TfTokenVector ChildNames(const Sdf_LayerData &d, const SdfPath &path, const TfToken &key) {
    const Spec *s = d.Get(path);
    const VtValue *v = s ? s->Find(key) : nullptr;
    return v && v->IsHolding<TfTokenVector>() ? v->UncheckedGet<TfTokenVector>() : TfTokenVector();
}

// Replaces a value in place, keeping the field's position, or appends a new field. It sends no
// notification and stores an empty value as it is, so both are left to the caller.
void SetFieldRaw(Spec &s, const TfToken &name, const VtValue &value) {
    for (auto &f : s.fields)
        if (f.first == name) {
            f.second = value;
            return;
        }
    s.fields.emplace_back(name, value);
}

// Appends the name of a spec just created (so not listed yet: a name is listed exactly while its
// spec exists). The list is moved out and back rather than copied, so that building a parent
// with many children stays linear.
void AddChildName(Sdf_LayerData &d, const SdfPath &parent, const TfToken &key, const TfToken &name) {
    Spec &p = d.specs[parent];
    for (auto &f : p.fields)
        if (f.first == key && f.second.IsHolding<TfTokenVector>()) {
            // Remove leaves the field empty until Take puts the list back, and the vector is moved
            // both ways. With 1000 children listed, adding one more does not first duplicate the
            // 1000 names.
            TfTokenVector names = f.second.Remove<TfTokenVector>();
            names.push_back(name);
            f.second = VtValue::Take(names);
            return;
        }
    SetFieldRaw(p, key, VtValue(TfTokenVector{name}));
}

// Points into the stored field instead of copying the map. The pointer is good only until that
// field is rewritten or erased, so the methods that edit samples copy the map before they write.
const SdfTimeSampleMap *Samples(const Sdf_LayerData &d, const SdfPath &path) {
    const Spec *s = d.Get(path);
    const VtValue *v = s ? s->Find(SdfFieldKeys->TimeSamples) : nullptr;
    return v && v->IsHolding<SdfTimeSampleMap>() ? &v->UncheckedGet<SdfTimeSampleMap>() : nullptr;
}

// Finds the samples around time; outside the range, or on an exact hit, both ends are the same
// sample. With times 1, 5 and 10: 7 gives 5 and 10, 5 gives 5 and 5, 0 gives 1 and 1, and 12 gives
// 10 and 10. With no times it returns false and leaves lo and hi unset.
bool Bracket(const std::set<double> &times, double time, double *lo, double *hi) {
    if (times.empty())
        return false;
    auto it = times.lower_bound(time);
    if (it == times.end()) {
        *lo = *hi = *times.rbegin();
    } else if (*it == time || it == times.begin()) {
        *lo = *hi = *it;
    } else {
        *hi = *it;
        *lo = *std::prev(it);
    }
    return true;
}

}  // namespace

// Hands a layer's table to TransferContent and to the free functions below that create and remove
// specs.
struct Sdf_LayerAccess {
    static Sdf_LayerData &Data(SdfLayer &l) { return *l._data; }
};

SdfLayer::SdfLayer(const std::string &identifier) : _data(new Sdf_LayerData), _identifier(identifier) {}
// The body runs before the members are destroyed, so _identifier can still be read here.
SdfLayer::~SdfLayer() {
    if (IsAnonymous())
        Sdf_ForgetAnonymousLayer(_identifier);
}

const std::string &SdfLayer::GetIdentifier() const { return _identifier; }
bool SdfLayer::IsAnonymous() const { return IsAnonymousLayerIdentifier(_identifier); }
bool SdfLayer::IsAnonymousLayerIdentifier(const std::string &identifier) {
    return TfStringStartsWith(identifier, "anon:");
}

bool SdfLayer::HasSpec(const SdfPath &path) const { return _data->Get(path) != nullptr; }

SdfSpecType SdfLayer::GetSpecType(const SdfPath &path) const {
    const Spec *s = _data->Get(path);
    return s ? s->type : SdfSpecTypeUnknown;
}

// The result tells whether the field is there, and value may be null to ask just that. When the
// field is absent value is left as it was, which is how GetField comes to return an empty VtValue.
bool SdfLayer::HasField(const SdfPath &path, const TfToken &fieldName, VtValue *value) const {
    const Spec *s = _data->Get(path);
    const VtValue *v = s ? s->Find(fieldName) : nullptr;
    if (v && value)
        *value = *v;
    return v != nullptr;
}

VtValue SdfLayer::GetField(const SdfPath &path, const TfToken &fieldName) const {
    VtValue v;
    HasField(path, fieldName, &v);
    return v;
}


// --- change callbacks ---

namespace {

// One list shared by all layers. The callbacks are held by shared_ptr so that notify can keep one
// alive after its removal, and count mirrors the vector's size so that it can be read without the
// lock.
struct ChangeCallbacks {
    std::mutex mutex;
    std::vector<std::pair<size_t, std::shared_ptr<Sdf_LayerChangeCallback>>> callbacks;
    // Ids start at 1 and are not handed out again after a removal, so an old id does not remove a
    // later callback.
    size_t next = 1;
    std::atomic<size_t> count{0};
};

// Allocated once and not deleted, so a layer changed or destroyed while static objects are being
// torn down still finds a live list.
ChangeCallbacks &changeCallbacks() {
    static ChangeCallbacks *c = new ChangeCallbacks;
    return *c;
}

void notify(const SdfLayer &layer, const SdfPath &path, const TfToken &field, Sdf_LayerChangeKind kind) {
    ChangeCallbacks &c = changeCallbacks();
    // With no callbacks registered, an edit costs one atomic read here instead of a lock and a
    // copy.
    if (c.count.load() == 0)
        return;
    // The callbacks are copied under the lock and called after it is released. A callback may
    // therefore add or remove callbacks, or edit a layer and come back here, without a deadlock.
    // One that is removed after the copy was made can still get this call.
    std::vector<std::shared_ptr<Sdf_LayerChangeCallback>> now;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const auto &kv : c.callbacks)
            now.push_back(kv.second);
    }
    for (const auto &cb : now)
        (*cb)(layer, path, field, kind);
}

}  // namespace

size_t Sdf_AddLayerChangeCallback(Sdf_LayerChangeCallback callback) {
    ChangeCallbacks &c = changeCallbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The first callback is stored with id 1; the return below then gives 1 to the caller and
    // moves next on to 2.
    c.callbacks.emplace_back(c.next, std::make_shared<Sdf_LayerChangeCallback>(std::move(callback)));
    c.count.store(c.callbacks.size());
    return c.next++;
}

void Sdf_RemoveLayerChangeCallback(size_t id) {
    ChangeCallbacks &c = changeCallbacks();
    std::lock_guard<std::mutex> lock(c.mutex);
    // An unknown id matches nothing, so removing a callback twice does no harm.
    c.callbacks.erase(std::remove_if(c.callbacks.begin(), c.callbacks.end(),
                                     [&](const auto &kv) { return kv.first == id; }),
                      c.callbacks.end());
    c.count.store(c.callbacks.size());
}

void SdfLayer::SetField(const SdfPath &path, const TfToken &fieldName, const VtValue &value) {
    // An empty value means erase, which is quiet even when there is no spec. A real value without
    // a spec to hold it is a coding error and writes nothing.
    if (value.IsEmpty()) {
        EraseField(path, fieldName);
        return;
    }
    Spec *s = _data->Get(path);
    if (!s) {
        TF_CODING_ERROR("Cannot set field '%s' on <%s>: no spec there in layer @%s@", fieldName.GetText(),
                        path.GetText(), _identifier.c_str());
        return;
    }
    SetFieldRaw(*s, fieldName, value);
    // Sent even when the new value equals the old one, as the two are not compared.
    notify(*this, path, fieldName, Sdf_LayerChangeKind::FieldChanged);
}

void SdfLayer::EraseField(const SdfPath &path, const TfToken &fieldName) {
    Spec *s = _data->Get(path);
    if (!s)
        return;
    // Comparing the sizes tells whether the field was there, so erasing an absent field sends no
    // notification.
    const size_t before = s->fields.size();
    s->fields.erase(std::remove_if(s->fields.begin(), s->fields.end(),
                                   [&](const std::pair<TfToken, VtValue> &f) { return f.first == fieldName; }),
                    s->fields.end());
    if (s->fields.size() != before)
        notify(*this, path, fieldName, Sdf_LayerChangeKind::FieldChanged);
}

std::vector<TfToken> SdfLayer::ListFields(const SdfPath &path) const {
    std::vector<TfToken> out;
    if (const Spec *s = _data->Get(path))
        for (const auto &f : s->fields)
            out.push_back(f.first);
    return out;
}

// Visits a spec before its contents: first its properties, then its child prims, then its variant
// sets with their variants. A path without a spec ends that branch quietly, and a spec that its
// parent does not list is not reached. The type is read again after func returns, so func must
// leave the spec being visited in place.
void SdfLayer::Traverse(const SdfPath &path, const TraversalFunction &func) {
    const Spec *s = _data->Get(path);
    if (!s || !func)
        return;
    func(path);
    for (const TfToken &prop : ChildNames(*_data, path, SdfChildrenKeys->PropertyChildren)) {
        const SdfPath propPath = path.AppendProperty(prop);
        Traverse(propPath, func);
    }
    if (s->type == SdfSpecTypeRelationship || s->type == SdfSpecTypeAttribute)
        return;
    for (const TfToken &child : ChildNames(*_data, path, SdfChildrenKeys->PrimChildren))
        Traverse(path.AppendChild(child), func);
    // A variant set's path names the set with an empty selection; its variants are its siblings
    // with the selection filled in.
    if (s->type == SdfSpecTypeVariantSet) {
        // For the set at /A{look=} with variants red and blue, the parent path is /A and the walk
        // goes on to /A{look=red} and /A{look=blue}.
        const std::string set = path.GetVariantSelection().first;
        for (const TfToken &variant : ChildNames(*_data, path, SdfChildrenKeys->VariantChildren))
            Traverse(path.GetParentPath().AppendVariantSelection(set, variant.GetString()), func);
        return;
    }
    for (const TfToken &set : ChildNames(*_data, path, SdfChildrenKeys->VariantSetChildren))
        Traverse(path.AppendVariantSelection(set.GetString(), std::string()), func);
}

TfToken SdfLayer::GetDefaultPrim() const {
    return GetFieldAs<TfToken>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim);
}
// An empty token still makes a VtValue that holds something, so it sets the field and
// HasDefaultPrim stays true. ClearDefaultPrim is what removes it.
void SdfLayer::SetDefaultPrim(const TfToken &name) {
    SetField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim, VtValue(name));
}
bool SdfLayer::HasDefaultPrim() { return HasField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim); }
void SdfLayer::ClearDefaultPrim() { EraseField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim); }

namespace {

// The offsets are held only while one of them is not the identity, as a layer without offsets
// writes none.
void Sdf_SetSubLayerOffsets(SdfLayer &layer, const SdfLayerOffsetVector &offsets) {
    // For an empty vector any is false as well, and the empty VtValue makes SetField erase the
    // field.
    const bool any =
        std::any_of(offsets.begin(), offsets.end(), [](const SdfLayerOffset &o) { return !o.IsIdentity(); });
    layer.SetField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayerOffsets,
                   any ? VtValue(offsets) : VtValue());
}

}  // namespace

void SdfLayer::SetSubLayerPaths(const std::vector<std::string> &newPaths) {
    SetField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers,
             newPaths.empty() ? VtValue() : VtValue(newPaths));
    // The offsets stay one per path: kept by position, new paths without one.
    SdfLayerOffsetVector offsets =
        GetFieldAs<SdfLayerOffsetVector>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayerOffsets);
    // Growing adds default offsets and shrinking drops them from the end: offsets x, y with three
    // new paths become x, y, identity. A caller that shifts paths must write the matching offsets
    // afterwards.
    offsets.resize(newPaths.size());
    Sdf_SetSubLayerOffsets(*this, offsets);
}

// Fits the stored offsets to the number of paths, so the result can be indexed like the paths even
// when no offsets are stored: three paths and no field give three default offsets.
SdfLayerOffsetVector SdfLayer::GetSubLayerOffsets() const {
    SdfLayerOffsetVector offsets =
        GetFieldAs<SdfLayerOffsetVector>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayerOffsets);
    offsets.resize(GetNumSubLayerPaths());
    return offsets;
}

SdfLayerOffset SdfLayer::GetSubLayerOffset(int index) const {
    const SdfLayerOffsetVector offsets = GetSubLayerOffsets();
    if (index < 0 || index >= int(offsets.size())) {
        TF_CODING_ERROR("Invalid sublayer index %d for %zu sublayers", index, offsets.size());
        return SdfLayerOffset();
    }
    return offsets[index];
}

// Setting the last offset that is not the identity back to the identity removes the whole field.
void SdfLayer::SetSubLayerOffset(const SdfLayerOffset &offset, int index) {
    SdfLayerOffsetVector offsets = GetSubLayerOffsets();
    if (index < 0 || index >= int(offsets.size())) {
        TF_CODING_ERROR("Invalid sublayer index %d for %zu sublayers", index, offsets.size());
        return;
    }
    offsets[index] = offset;
    Sdf_SetSubLayerOffsets(*this, offsets);
}

size_t SdfLayer::GetNumSubLayerPaths() const {
    return GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers).size();
}

void SdfLayer::InsertSubLayerPath(const std::string &path, int index) {
    std::vector<std::string> paths =
        GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers);
    // -1 appends, and so does an index equal to the number of paths.
    if (index < -1 || index > int(paths.size())) {
        TF_CODING_ERROR("Invalid sublayer index %d for %zu sublayers", index, paths.size());
        return;
    }
    // Read before SetSubLayerPaths, which refits the stored offsets by position. Inserting at 1
    // with offsets x, y must give x, identity, y, but the refit alone gives x, y, identity, so the
    // right list is written once the paths are in.
    SdfLayerOffsetVector offsets = GetSubLayerOffsets();
    paths.insert(index == -1 ? paths.end() : paths.begin() + index, path);
    offsets.insert(index == -1 ? offsets.end() : offsets.begin() + index, SdfLayerOffset());
    SetSubLayerPaths(paths);
    Sdf_SetSubLayerOffsets(*this, offsets);
}

void SdfLayer::RemoveSubLayerPath(int index) {
    std::vector<std::string> paths =
        GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers);
    if (index < 0 || index >= int(paths.size())) {
        TF_CODING_ERROR("Invalid sublayer index %d for %zu sublayers", index, paths.size());
        return;
    }
    // Taken before the paths change, as in InsertSubLayerPath. Removing index 0 from offsets x, y,
    // z must leave y, z, while the refit by position would keep x, y.
    SdfLayerOffsetVector offsets = GetSubLayerOffsets();
    paths.erase(paths.begin() + index);
    offsets.erase(offsets.begin() + index);
    SetSubLayerPaths(paths);
    Sdf_SetSubLayerOffsets(*this, offsets);
}

std::set<double> SdfLayer::ListTimeSamplesForPath(const SdfPath &path) const {
    std::set<double> out;
    if (const SdfTimeSampleMap *m = Samples(*_data, path))
        for (const auto &kv : *m)
            out.insert(kv.first);
    return out;
}

// Scans the whole table, not the hierarchy, and merges the times; one shared by several attributes
// appears once. GetBracketingTimeSamples builds this set anew on each call.
std::set<double> SdfLayer::ListAllTimeSamples() const {
    std::set<double> out;
    for (const auto &kv : _data->specs)
        if (const SdfTimeSampleMap *m = Samples(*_data, kv.first))
            for (const auto &s : *m)
                out.insert(s.first);
    return out;
}

bool SdfLayer::GetBracketingTimeSamples(double time, double *tLower, double *tUpper) {
    return tLower && tUpper && Bracket(ListAllTimeSamples(), time, tLower, tUpper);
}

size_t SdfLayer::GetNumTimeSamplesForPath(const SdfPath &path) const {
    const SdfTimeSampleMap *m = Samples(*_data, path);
    return m ? m->size() : 0;
}

bool SdfLayer::GetBracketingTimeSamplesForPath(const SdfPath &path, double time, double *tLower, double *tUpper) {
    return tLower && tUpper && Bracket(ListTimeSamplesForPath(path), time, tLower, tUpper);
}

// Matches an exact time and does not interpolate: with samples at 1 and 5, a query at 3 returns
// false. value may be null, and it is untouched on failure.
bool SdfLayer::QueryTimeSample(const SdfPath &path, double time, VtValue *value) const {
    const SdfTimeSampleMap *m = Samples(*_data, path);
    if (!m)
        return false;
    auto it = m->find(time);
    if (it == m->end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

void SdfLayer::SetTimeSample(const SdfPath &path, double time, const VtValue &value) {
    // Besides refusing other specs, this check ensures that Get below finds a spec to write to.
    if (GetSpecType(path) != SdfSpecTypeAttribute) {
        TF_CODING_ERROR("Cannot set a time sample on <%s>: it is not an attribute of layer @%s@", path.GetText(),
                        _identifier.c_str());
        return;
    }
    SdfTimeSampleMap m;
    if (const SdfTimeSampleMap *old = Samples(*_data, path))
        m = *old;
    m[time] = value;
    SetFieldRaw(*_data->Get(path), SdfFieldKeys->TimeSamples, VtValue(m));
    notify(*this, path, SdfFieldKeys->TimeSamples, Sdf_LayerChangeKind::FieldChanged);
}

void SdfLayer::EraseTimeSample(const SdfPath &path, double time) {
    const SdfTimeSampleMap *old = Samples(*_data, path);
    if (!old || !old->count(time))
        return;
    SdfTimeSampleMap m = *old;
    m.erase(time);
    // Erasing the last sample removes the field too, so HasField does not report time samples on
    // an attribute that has none. EraseField sends its own notification, hence the one in the
    // other branch alone.
    if (m.empty())
        EraseField(path, SdfFieldKeys->TimeSamples);
    else {
        SetFieldRaw(*_data->Get(path), SdfFieldKeys->TimeSamples, VtValue(m));
        notify(*this, path, SdfFieldKeys->TimeSamples, Sdf_LayerChangeKind::FieldChanged);
    }
}

void SdfLayer::TransferContent(const SdfLayerHandle &layer) {
    if (!layer) {
        TF_CODING_ERROR("Cannot transfer content from an invalid layer");
        return;
    }
    // Copying a layer onto itself changes nothing and sends no notification. Otherwise the whole
    // table is replaced and the identifier stays; the root path with an empty field name goes out
    // as a single notice for all of it.
    if (get_pointer(layer) == this)
        return;
    *_data = Sdf_LayerAccess::Data(*get_pointer(layer));
    notify(*this, SdfPath::AbsoluteRootPath(), TfToken(), Sdf_LayerChangeKind::ContentReplaced);
}

// The one spec allowed is the pseudo-root. A layer whose only prim was removed counts as empty
// again, because Sdf_RemoveSpecAndDescendants drops a child list that has run out of names.
bool SdfLayer::IsEmpty() const {
    return _data->specs.size() == 1 && ListFields(SdfPath::AbsoluteRootPath()).empty();
}

// A fresh table brings its own pseudo-root, so root fields can be set again straight away.
void SdfLayer::Clear() {
    *_data = Sdf_LayerData();
    notify(*this, SdfPath::AbsoluteRootPath(), TfToken(), Sdf_LayerChangeKind::ContentReplaced);
}

bool SdfJustCreatePrimInLayer(const SdfLayerHandle &layer, const SdfPath &primPath) {
    if (!layer) {
        TF_CODING_ERROR("Cannot create prim <%s> in an invalid layer", primPath.GetText());
        return false;
    }
    // Every prefix must be a prim or a variant selection that names its variant.
    bool valid = primPath.IsAbsolutePath() && primPath.IsPrimOrPrimVariantSelectionPath();
    // /A{look=red}B passes with the prefixes /A, /A{look=red} and /A{look=red}B, while /A{look=}B
    // is refused for its empty variant. The check covers the whole path before the first write, so
    // a refused path leaves the layer untouched.
    for (const SdfPath &p : primPath.GetPrefixes())
        valid = valid && (p.IsPrimPath() || (p.IsPrimVariantSelectionPath() && !p.GetVariantSelection().second.empty()));
    if (!valid) {
        TF_CODING_ERROR("Cannot create prim at path '%s' because it is not a valid prim or prim variant selection path",
                        primPath.GetText());
        return false;
    }
    Sdf_LayerData &d = Sdf_LayerAccess::Data(*get_pointer(layer));
    // Called last for each new spec, after its name is in the parent's list, so a callback finds
    // the spec both stored and listed.
    auto create = [&](const SdfPath &p, SdfSpecType type) {
        d.specs[p].type = type;
        notify(*get_pointer(layer), p, TfToken(), Sdf_LayerChangeKind::SpecAdded);
    };
    // Prefixes run from the root down, so a parent exists before its child is listed in it.
    // Existing specs are skipped: with /A present, /A/B adds just B, as an over, and a repeated
    // call changes nothing and returns true.
    for (const SdfPath &p : primPath.GetPrefixes()) {
        if (d.Get(p))
            continue;
        if (p.IsPrimPath()) {
            SetFieldRaw(d.specs[p], SdfFieldKeys->Specifier, VtValue(SdfSpecifierOver));
            AddChildName(d, p.GetParentPath(), SdfChildrenKeys->PrimChildren, p.GetNameToken());
            create(p, SdfSpecTypePrim);
            continue;
        }
        // A variant joins its set, which joins the prim's sets (and its added variant set names)
        // when it is new.
        const auto [set, variant] = p.GetVariantSelection();
        const SdfPath owner = p.GetParentPath(), setPath = owner.AppendVariantSelection(set, std::string());
        if (!d.Get(setPath)) {
            AddChildName(d, owner, SdfChildrenKeys->VariantSetChildren, TfToken(set));
            const VtValue *names = d.specs[owner].Find(SdfFieldKeys->VariantSetNames);
            SdfStringListOp op = names && names->IsHolding<SdfStringListOp>() ? names->UncheckedGet<SdfStringListOp>()
                                                                              : SdfStringListOp();
            // Works on a copy of the list op and writes it back only if the name is new, so a set
            // name that was authored before its spec is not added twice.
            std::vector<std::string> added = op.GetAddedItems();
            if (std::find(added.begin(), added.end(), set) == added.end()) {
                added.push_back(set);
                op.SetAddedItems(added);
                SetFieldRaw(d.specs[owner], SdfFieldKeys->VariantSetNames, VtValue(op));
            }
            create(setPath, SdfSpecTypeVariantSet);
        }
        AddChildName(d, setPath, SdfChildrenKeys->VariantChildren, TfToken(variant));
        create(p, SdfSpecTypeVariant);
    }
    return true;
}

bool SdfJustCreatePrimAttributeInLayer(const SdfLayerHandle &layer, const SdfPath &attrPath,
                                       const SdfValueTypeName &typeName, SdfVariability variability, bool isCustom) {
    if (!attrPath.IsPrimPropertyPath() || !attrPath.IsAbsolutePath()) {
        TF_CODING_ERROR("Cannot create an attribute at <%s>: not an absolute prim property path", attrPath.GetText());
        return false;
    }
    if (!typeName) {
        TF_CODING_ERROR("Cannot create attribute <%s> with an invalid type name", attrPath.GetText());
        return false;
    }
    // A property of a prim inside a variant, or of the variant itself.
    const SdfPath owner = attrPath.GetPrimOrPrimVariantSelectionPath();
    // This also rejects an invalid layer, so it has to come before the handle is dereferenced
    // below.
    if (!SdfJustCreatePrimInLayer(layer, owner))
        return false;
    Sdf_LayerData &d = Sdf_LayerAccess::Data(*get_pointer(layer));
    // An existing attribute is kept as it is: the call succeeds, but typeName, variability and
    // isCustom are not applied to it.
    if (const Spec *existing = d.Get(attrPath)) {
        if (existing->type != SdfSpecTypeAttribute) {
            TF_CODING_ERROR("Cannot create attribute <%s>: another kind of property is there", attrPath.GetText());
            return false;
        }
        return true;
    }
    Spec &s = d.specs[attrPath];
    s.type = SdfSpecTypeAttribute;
    SetFieldRaw(s, SdfFieldKeys->TypeName, VtValue(typeName.GetAsToken()));
    SetFieldRaw(s, SdfFieldKeys->Custom, VtValue(isCustom));
    SetFieldRaw(s, SdfFieldKeys->Variability, VtValue(variability));
    // The fields and the listing are complete before the notification, so a callback sees the
    // finished attribute.
    AddChildName(d, owner, SdfChildrenKeys->PropertyChildren, attrPath.GetNameToken());
    notify(*get_pointer(layer), attrPath, TfToken(), Sdf_LayerChangeKind::SpecAdded);
    return true;
}

// Follows the same steps as attribute creation, without a type name to store. A path holds one
// spec, so an attribute already there makes this fail, and an existing relationship keeps its own
// variability and custom flag.
bool Sdf_JustCreatePrimRelationshipInLayer(const SdfLayerHandle &layer, const SdfPath &relPath,
                                           SdfVariability variability, bool isCustom) {
    if (!relPath.IsPrimPropertyPath() || !relPath.IsAbsolutePath()) {
        TF_CODING_ERROR("Cannot create a relationship at <%s>: not an absolute prim property path", relPath.GetText());
        return false;
    }
    // A property of a prim inside a variant, or of the variant itself.
    const SdfPath owner = relPath.GetPrimOrPrimVariantSelectionPath();
    if (!SdfJustCreatePrimInLayer(layer, owner))
        return false;
    Sdf_LayerData &d = Sdf_LayerAccess::Data(*get_pointer(layer));
    if (const Spec *existing = d.Get(relPath)) {
        if (existing->type != SdfSpecTypeRelationship) {
            TF_CODING_ERROR("Cannot create relationship <%s>: another kind of property is there", relPath.GetText());
            return false;
        }
        return true;
    }
    Spec &s = d.specs[relPath];
    s.type = SdfSpecTypeRelationship;
    SetFieldRaw(s, SdfFieldKeys->Custom, VtValue(isCustom));
    SetFieldRaw(s, SdfFieldKeys->Variability, VtValue(variability));
    AddChildName(d, owner, SdfChildrenKeys->PropertyChildren, relPath.GetNameToken());
    notify(*get_pointer(layer), relPath, TfToken(), Sdf_LayerChangeKind::SpecAdded);
    return true;
}

bool Sdf_RemoveSpecAndDescendants(const SdfLayerHandle &layer, const SdfPath &path) {
    // The pseudo-root cannot be removed; Clear resets the whole layer instead.
    if (!layer || path.IsAbsoluteRootPath() || !path.IsAbsolutePath())
        return false;
    Sdf_LayerData &d = Sdf_LayerAccess::Data(*get_pointer(layer));
    const Spec *s = d.Get(path);
    if (!s)
        return false;
    // The spec leaves its parent's list: a prim its parent's children, a property its prim's, a
    // variant set its prim's sets and a variant its set's variants.
    SdfPath parent = path.GetPrimOrPrimVariantSelectionPath();
    TfToken key = SdfChildrenKeys->PropertyChildren, name = path.GetNameToken();
    if (s->type == SdfSpecTypePrim) {
        parent = path.GetParentPath();
        key = SdfChildrenKeys->PrimChildren;
    } else if (s->type == SdfSpecTypeVariantSet || s->type == SdfSpecTypeVariant) {
        // Removing the variant /A{look=red} takes red out of the VariantChildren of /A{look=}.
        // Removing the set /A{look=} takes look out of the VariantSetChildren of /A.
        const auto [set, variant] = path.GetVariantSelection();
        const bool isSet = s->type == SdfSpecTypeVariantSet;
        parent = isSet ? path.GetParentPath() : path.GetParentPath().AppendVariantSelection(set, std::string());
        key = isSet ? SdfChildrenKeys->VariantSetChildren : SdfChildrenKeys->VariantChildren;
        name = TfToken(isSet ? set : variant);
    }
    if (Spec *ps = d.Get(parent)) {
        TfTokenVector names = ChildNames(d, parent, key);
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        // An emptied list is erased, not stored as an empty vector, so the parent does not keep a
        // field that says nothing.
        if (names.empty())
            ps->fields.erase(std::remove_if(ps->fields.begin(), ps->fields.end(),
                                            [&](const std::pair<TfToken, VtValue> &f) { return f.first == key; }),
                             ps->fields.end());
        else
            SetFieldRaw(*ps, key, VtValue(names));
    }
    // Everything at or below the path goes: properties, child prims and target specs alike, and
    // with a variant set each of its variants (which its path, with an empty selection, does not
    // prefix).
    const bool isSet = s->type == SdfSpecTypeVariantSet;
    const std::string set = path.GetVariantSelection().first;
    const SdfPath owner = path.GetParentPath();
    auto goes = [&](const SdfPath &p) {
        if (p.HasPrefix(path))
            return true;
        if (!isSet)
            return false;
        // Climbs from p towards owner, looking for a selection of this set directly on owner. When
        // /A{look=} is removed, /A{look=red}B climbs to /A{look=red} and goes. /A{size=big}
        // reaches /A without a match and stays, and so does /A{size=big}{look=red}, whose look set
        // belongs to the size variant.
        for (SdfPath q = p; !q.IsEmpty() && q.HasPrefix(owner) && q != owner; q = q.GetParentPath())
            if (q.IsPrimVariantSelectionPath() && q.GetParentPath() == owner && q.GetVariantSelection().first == set)
                return true;
        return false;
    };
    // Tests each spec in the table, so the cost follows the size of the layer, not of the subtree.
    // erase returns the next iterator, which keeps the loop valid.
    for (auto it = d.specs.begin(); it != d.specs.end();)
        it = goes(it->first) ? d.specs.erase(it) : std::next(it);
    // One notification covers the whole subtree; the descendants and the parent's changed list are
    // not reported separately.
    notify(*get_pointer(layer), path, TfToken(), Sdf_LayerChangeKind::SpecRemoved);
    return true;
}

// Puts a bare spec at the path, dropping the fields of one already there. It neither creates
// ancestors nor touches the parent's child list, so Traverse reaches the spec only if the parent's
// list names it.
bool Sdf_CreateEmptySpec(const SdfLayerHandle &layer, const SdfPath &path, SdfSpecType type) {
    if (!layer || path.IsEmpty())
        return false;
    Spec &s = Sdf_LayerAccess::Data(*get_pointer(layer)).specs[path];
    s.type = type;
    s.fields.clear();
    notify(*get_pointer(layer), path, TfToken(), Sdf_LayerChangeKind::SpecAdded);
    return true;
}

PXR_NAMESPACE_CLOSE_SCOPE
