#include "pxr/base/vt/dictionary.h"
#include "pxr/base/tf/stringUtils.h"

#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

std::vector<std::string> SplitPath(std::string const &keyPath, char const *delimiters) {
    return TfStringTokenize(keyPath, delimiters);
}

// Removes the value at path[i..] from dict; answers whether dict became empty.
bool EraseAt(VtDictionary &dict, std::vector<std::string> const &path, size_t i) {
    auto it = dict.find(path[i]);
    if (it == dict.end())
        return dict.empty();
    if (i + 1 == path.size()) {
        dict.erase(it);
        return dict.empty();
    }
    if (!it->second.IsHolding<VtDictionary>())
        return dict.empty();
    VtDictionary inner = it->second.UncheckedGet<VtDictionary>();
    if (EraseAt(inner, path, i + 1))
        dict.erase(it);
    else
        it->second = inner;
    return dict.empty();
}

void OverImpl(VtDictionary *strong, const VtDictionary &weak, bool coerce, bool recursive) {
    for (const auto &kv : weak) {
        auto it = strong->find(kv.first);
        if (it == strong->end()) {
            strong->insert(kv);
            continue;
        }
        if (recursive && it->second.IsHolding<VtDictionary>() && kv.second.IsHolding<VtDictionary>()) {
            VtDictionary merged = it->second.UncheckedGet<VtDictionary>();
            OverImpl(&merged, kv.second.UncheckedGet<VtDictionary>(), coerce, true);
            it->second = merged;
        } else if (coerce) {
            VtValue cast = VtValue::CastToTypeOf(it->second, kv.second);
            if (!cast.IsEmpty())
                it->second = cast;
        }
    }
}

void OverIntoWeak(const VtDictionary &strong, VtDictionary *weak, bool coerce, bool recursive) {
    VtDictionary result = strong;
    OverImpl(&result, *weak, coerce, recursive);
    weak->swap(result);
}

}  // namespace

VtValue const *VtDictionary::GetValueAtPath(std::string const &keyPath, char const *delimiters) const {
    return GetValueAtPath(SplitPath(keyPath, delimiters));
}

VtValue const *VtDictionary::GetValueAtPath(std::vector<std::string> const &keyPath) const {
    if (keyPath.empty())
        return nullptr;
    const VtDictionary *dict = this;
    for (size_t i = 0; i < keyPath.size(); ++i) {
        auto it = dict->find(keyPath[i]);
        if (it == dict->end())
            return nullptr;
        if (i + 1 == keyPath.size())
            return &it->second;
        if (!it->second.IsHolding<VtDictionary>())
            return nullptr;
        dict = &it->second.UncheckedGet<VtDictionary>();
    }
    return nullptr;
}

void VtDictionary::SetValueAtPath(std::string const &keyPath, VtValue const &value, char const *delimiters) {
    SetValueAtPath(SplitPath(keyPath, delimiters), value);
}

void VtDictionary::SetValueAtPath(std::vector<std::string> const &keyPath, VtValue const &value) {
    if (keyPath.empty())
        return;
    if (keyPath.size() == 1) {
        (*this)[keyPath[0]] = value;
        return;
    }
    VtValue &slot = (*this)[keyPath[0]];
    VtDictionary inner = slot.IsHolding<VtDictionary>() ? slot.UncheckedGet<VtDictionary>() : VtDictionary();
    inner.SetValueAtPath(std::vector<std::string>(keyPath.begin() + 1, keyPath.end()), value);
    slot = inner;
}

void VtDictionary::EraseValueAtPath(std::string const &keyPath, char const *delimiters) {
    EraseValueAtPath(SplitPath(keyPath, delimiters));
}

void VtDictionary::EraseValueAtPath(std::vector<std::string> const &keyPath) {
    if (!keyPath.empty())
        EraseAt(*this, keyPath, 0);
}

std::ostream &operator<<(std::ostream &out, VtDictionary const &dict) {
    out << "{";
    bool first = true;
    for (const auto &kv : dict) {
        out << (first ? "" : ", ") << "'" << kv.first << "': " << kv.second;
        first = false;
    }
    return out << "}";
}

size_t hash_value(VtDictionary const &dict) {
    size_t h = dict.size();
    for (const auto &kv : dict)
        h = TfHash::Combine(h, kv.first, kv.second.GetHash());
    return h;
}

VtDictionary const &VtGetEmptyDictionary() {
    static const VtDictionary *empty = new VtDictionary;
    return *empty;
}

VtDictionary VtDictionaryOver(const VtDictionary &strong, const VtDictionary &weak, bool coerce) {
    VtDictionary result = strong;
    OverImpl(&result, weak, coerce, false);
    return result;
}
void VtDictionaryOver(VtDictionary *strong, const VtDictionary &weak, bool coerce) {
    if (strong)
        OverImpl(strong, weak, coerce, false);
}
void VtDictionaryOver(const VtDictionary &strong, VtDictionary *weak, bool coerce) {
    if (weak)
        OverIntoWeak(strong, weak, coerce, false);
}
VtDictionary VtDictionaryOverRecursive(const VtDictionary &strong, const VtDictionary &weak, bool coerce) {
    VtDictionary result = strong;
    OverImpl(&result, weak, coerce, true);
    return result;
}
void VtDictionaryOverRecursive(VtDictionary *strong, const VtDictionary &weak, bool coerce) {
    if (strong)
        OverImpl(strong, weak, coerce, true);
}
void VtDictionaryOverRecursive(const VtDictionary &strong, VtDictionary *weak, bool coerce) {
    if (weak)
        OverIntoWeak(strong, weak, coerce, true);
}

PXR_NAMESPACE_CLOSE_SCOPE
