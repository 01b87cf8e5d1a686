#ifndef PXR_BASE_VT_DICTIONARY_H
#define PXR_BASE_VT_DICTIONARY_H

#include "pxr/pxr.h"
#include "pxr/base/vt/api.h"
#include "pxr/base/vt/value.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A map from strings to values, ordered by key. A value holding a VtDictionary nests one
/// dictionary in another; paths such as "a:b:c" reach into the nesting.
class VtDictionary {
    typedef std::map<std::string, VtValue, std::less<>> _Map;

public:
    typedef _Map::key_type key_type;
    typedef _Map::mapped_type mapped_type;
    typedef _Map::value_type value_type;
    typedef _Map::allocator_type allocator_type;
    typedef _Map::size_type size_type;
    typedef _Map::iterator iterator;
    typedef _Map::const_iterator const_iterator;

    VtDictionary() = default;
    explicit VtDictionary(int) {}
    template <class _InputIterator>
    VtDictionary(_InputIterator f, _InputIterator l) : _map(f, l) {}
    VtDictionary(std::initializer_list<value_type> init) : _map(init) {}

    VtValue &operator[](const std::string &key) { return _map[key]; }
    size_type count(const std::string &key) const { return _map.count(key); }
    size_type erase(const std::string &key) { return _map.erase(key); }
    void erase(iterator it) { _map.erase(it); }
    void erase(iterator f, iterator l) { _map.erase(f, l); }
    void clear() { _map.clear(); }
    iterator find(const std::string &key) { return _map.find(key); }
    const_iterator find(const std::string &key) const { return _map.find(key); }
    iterator begin() { return _map.begin(); }
    const_iterator begin() const { return _map.begin(); }
    iterator end() { return _map.end(); }
    const_iterator end() const { return _map.end(); }
    size_type size() const { return _map.size(); }
    bool empty() const { return _map.empty(); }
    void swap(VtDictionary &dict) { _map.swap(dict._map); }
    std::pair<iterator, bool> insert(const value_type &obj) { return _map.insert(obj); }
    template <class _InputIterator>
    void insert(_InputIterator f, _InputIterator l) {
        _map.insert(f, l);
    }

    /// The value at a path of keys joined by the delimiter, or null when a step is missing or
    /// a non-final step is not a dictionary.
    VT_API VtValue const *GetValueAtPath(std::string const &keyPath, char const *delimiters = ":") const;
    VT_API VtValue const *GetValueAtPath(std::vector<std::string> const &keyPath) const;
    /// Sets the value at a path, creating (or replacing non-dictionary values with) nested
    /// dictionaries along the way.
    VT_API void SetValueAtPath(std::string const &keyPath, VtValue const &value, char const *delimiters = ":");
    VT_API void SetValueAtPath(std::vector<std::string> const &keyPath, VtValue const &value);
    /// Removes the value at a path; nested dictionaries left empty are removed too.
    VT_API void EraseValueAtPath(std::string const &keyPath, char const *delimiters = ":");
    VT_API void EraseValueAtPath(std::vector<std::string> const &keyPath);

    bool operator==(VtDictionary const &o) const { return _map == o._map; }
    bool operator!=(VtDictionary const &o) const { return !(*this == o); }

private:
    _Map _map;
};

inline void swap(VtDictionary &lhs, VtDictionary &rhs) { lhs.swap(rhs); }

VT_API std::ostream &operator<<(std::ostream &, VtDictionary const &);
VT_API size_t hash_value(VtDictionary const &dict);

/// A shared empty dictionary.
VT_API VtDictionary const &VtGetEmptyDictionary();

template <typename T>
bool VtDictionaryIsHolding(const VtDictionary &dictionary, const std::string &key) {
    auto it = dictionary.find(key);
    return it != dictionary.end() && it->second.IsHolding<T>();
}

/// The value of key, which must be held with type T (a coding error otherwise).
template <typename T>
const T &VtDictionaryGet(const VtDictionary &dictionary, const std::string &key) {
    auto it = dictionary.find(key);
    if (it == dictionary.end()) {
        static const VtValue empty;
        return empty.Get<T>();
    }
    return it->second.Get<T>();
}

/// strong's entries, plus weak's entries whose keys strong lacks. With coerceToWeakerOpinionType,
/// a strong value is cast to the type of the weak one where possible.
VT_API VtDictionary VtDictionaryOver(const VtDictionary &strong, const VtDictionary &weak,
                                     bool coerceToWeakerOpinionType = false);
VT_API void VtDictionaryOver(VtDictionary *strong, const VtDictionary &weak, bool coerceToWeakerOpinionType = false);
VT_API void VtDictionaryOver(const VtDictionary &strong, VtDictionary *weak, bool coerceToWeakerOpinionType = false);
/// As VtDictionaryOver, merging dictionaries held under the same key at every depth.
VT_API VtDictionary VtDictionaryOverRecursive(const VtDictionary &strong, const VtDictionary &weak,
                                              bool coerceToWeakerOpinionType = false);
VT_API void VtDictionaryOverRecursive(VtDictionary *strong, const VtDictionary &weak,
                                      bool coerceToWeakerOpinionType = false);
VT_API void VtDictionaryOverRecursive(const VtDictionary &strong, VtDictionary *weak,
                                      bool coerceToWeakerOpinionType = false);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
