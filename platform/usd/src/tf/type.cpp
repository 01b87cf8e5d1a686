/*
 * Keeps one process-wide registry of runtime types and answers queries about their names, C++ type
 * ids, inheritance, aliases and factories. A TfType is a thin handle on a Tf_TypeInfo record, with
 * null for the unknown type, so copies of a handle share one record. Declarations by name and
 * definitions from std::type_info both end in DeclareLocked, which creates the record and links it
 * to its bases. Lookups by name or type id go through Subscribed first, then read the maps under
 * one recursive mutex. A factory may arrive late: _GetFactory runs a pending definition callback
 * when one is first needed.
 */
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <typeindex>

PXR_NAMESPACE_OPEN_SCOPE

struct Tf_TypeInfo {
    std::string name;
    // Null for a type declared only by name, until DefineCppLocked binds it; GetTypeid answers
    // typeid(void) in the meantime.
    const std::type_info *typeinfo = nullptr;
    // Holds the root when no bases were given, so only the root's own list is empty.
    std::vector<TfType> bases;
    // The reverse of bases: DeclareLocked changes both sides together, and the downward walks rely
    // on that.
    std::vector<TfType> derived;
    // Aliases declared under this type: alias name -> derived type.
    std::map<std::string, TfType> aliasToDerived;
    // Owned by the record and set at most once; callers of _GetFactory get a plain pointer into
    // it.
    std::unique_ptr<TfType::FactoryBase> factory;
    TfType::DefinitionCallback definitionCallback = nullptr;
    // True while the bases are a placeholder, which lets a later declaration that names bases
    // replace them.
    bool implicitBases = false;
};

// Converts between handles and records for the free functions below, which are not members of
// TfType.
struct Tf_TypeRegistryAccess {
    static TfType Make(Tf_TypeInfo *info) { return TfType(info); }
    static Tf_TypeInfo *Info(const TfType &t) { return t._info; }
};

namespace {

using Access = Tf_TypeRegistryAccess;

// Types are never removed, so TfType values stay valid; the lock guards the maps and the
// per-type lists, and is recursive because definition callbacks may declare further types.
struct TypeRegistry {
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<Tf_TypeInfo>> byName;
    // Points into records owned by byName. A type declared by name alone has no entry here until
    // it is defined from its type_info.
    std::map<std::type_index, Tf_TypeInfo *> byTypeid;
    // Returned references must outlive the call: one stable TfType per entry.
    std::map<const Tf_TypeInfo *, std::unique_ptr<TfType>> handles;
    Tf_TypeInfo *root = nullptr;

    // The root is inserted directly because DeclareLocked needs an existing root to use as the
    // default base.
    TypeRegistry() {
        auto info = std::make_unique<Tf_TypeInfo>();
        info->name = "TfType::_Root";
        root = info.get();
        byName.emplace(info->name, std::move(info));
    }

    // Call with the mutex held, since a first request inserts into handles. A null record gives
    // the shared unknown type, so lookups can pass their miss straight through.
    TfType const &Handle(Tf_TypeInfo *info) {
        static const TfType unknown;
        if (!info)
            return unknown;
        auto &slot = handles[info];
        if (!slot)
            slot = std::make_unique<TfType>(Access::Make(info));
        return *slot;
    }
};

TypeRegistry &GetRegistry() {
    // Allocated once and never deleted, so handles and returned references still work while static
    // objects are destroyed at exit.
    static TypeRegistry *r = new TypeRegistry;
    return *r;
}

// Registration functions keyed by TfType run before any lookup, so a type defined that way is
// found by the first query that needs it.
TypeRegistry &Subscribed() {
    // Callers do this before taking the mutex, so registration functions are not started from
    // under the caller's lock.
    TfRegistryManager::GetInstance().SubscribeTo<TfType>();
    return GetRegistry();
}

// The C++ name of a type as USD spells it: demangled, without the versioned pxr namespace.
std::string CppTypeName(const std::type_info &ti) {
    int status = 0;
    char *d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type_info name is used. The text is copied before the malloc'd
    // buffer is freed, and free accepts null.
    std::string name = (status == 0 && d) ? d : ti.name();
    std::free(d);
    // USD's own spellings of the standard string and of the 16-bit float.
    name = TfStringReplace(name, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string");
    name = TfStringReplace(name, "Imath_3_1::half", "pxr_half::half");
// Two levels are needed so that PXR_INTERNAL_NS is expanded before it is turned into a string;
// with one level the text would be the macro's own name.
#define MAVO_USD_STRINGIZE2(x) #x
#define MAVO_USD_STRINGIZE(x) MAVO_USD_STRINGIZE2(x)
    return TfStringReplace(name, MAVO_USD_STRINGIZE(PXR_INTERNAL_NS) "::", "");
#undef MAVO_USD_STRINGIZE
#undef MAVO_USD_STRINGIZE2
}

// Walks up through the bases depth first, and a type counts as its own ancestor. With C under B
// under A, asking whether C is an A compares C, B, then A and succeeds; asking whether A is a C
// climbs from A to the root and fails.
bool IsAImpl(const Tf_TypeInfo *info, const Tf_TypeInfo *query) {
    if (info == query)
        return true;
    for (const TfType &b : info->bases)
        if (IsAImpl(Access::Info(b), query))
            return true;
    return false;
}

// Call with the mutex held. Finds or creates the record for a name. A new name with an unknown
// base gives null, while a conflicting redeclaration is reported and gives the existing record
// with its bases unchanged.
Tf_TypeInfo *DeclareLocked(TypeRegistry &r, const std::string &name, const std::vector<TfType> &bases,
                           TfType::DefinitionCallback cb, bool implicitBases) {
    auto it = r.byName.find(name);
    std::vector<TfType> useBases = bases;
    if (useBases.empty())
        useBases.push_back(Access::Make(r.root));
    if (it != r.byName.end()) {
        Tf_TypeInfo *info = it->second.get();
        // Giving no bases never conflicts, so a type can be mentioned by name again at any time.
        // The comparison includes order: {A, B} and {B, A} count as different.
        if (info->bases != useBases && !bases.empty()) {
            if (!info->implicitBases) {
                TF_CODING_ERROR("Cannot redeclare bases of type '%s'", name.c_str());
                return info;
            }
            // Unlink from the old bases before linking to the new ones; otherwise the old base,
            // often the root, would go on listing this type as directly derived.
            for (const TfType &old : info->bases) {
                auto &d = Access::Info(old)->derived;
                d.erase(std::remove(d.begin(), d.end(), Access::Make(info)), d.end());
            }
            info->bases = useBases;
            for (const TfType &b : useBases)
                Access::Info(b)->derived.push_back(Access::Make(info));
            info->implicitBases = implicitBases;
        } else if (!bases.empty()) {
            // Here the flag can only go from true to false. A type first declared by name sits
            // under the root provisionally; declaring it again with the root as an explicit base
            // makes that final.
            info->implicitBases = info->implicitBases && implicitBases;
        }
        // A null callback leaves an earlier one in place.
        if (cb)
            info->definitionCallback = cb;
        return info;
    }
    // Checked before the record is created, so a refused declaration leaves no half-linked type
    // behind.
    for (const TfType &b : useBases)
        if (b.IsUnknown()) {
            TF_CODING_ERROR("Cannot declare type '%s' with an unknown base", name.c_str());
            return nullptr;
        }
    auto info = std::make_unique<Tf_TypeInfo>();
    info->name = name;
    info->bases = useBases;
    info->definitionCallback = cb;
    info->implicitBases = implicitBases;
    Tf_TypeInfo *raw = info.get();
    r.byName.emplace(name, std::move(info));
    for (const TfType &b : useBases)
        Access::Info(b)->derived.push_back(Access::Make(raw));
    return raw;
}

// Binds a C++ type to the record of its CppTypeName, so a type declared earlier by that name keeps
// its record and its handles gain a type id. With no bases to add, a type already bound returns at
// once.
Tf_TypeInfo *DefineCppLocked(TypeRegistry &r, const std::type_info &ti, const std::vector<TfType> &bases,
                             bool implicitBases) {
    auto found = r.byTypeid.find(std::type_index(ti));
    if (found != r.byTypeid.end() && bases.empty())
        return found->second;
    Tf_TypeInfo *info = DeclareLocked(r, CppTypeName(ti), bases, nullptr, implicitBases);
    if (!info)
        return nullptr;
    // Two distinct C++ types can end up with the same spelling; the first binding stays. The
    // comparison is by value because one type may have several type_info objects across shared
    // libraries.
    if (info->typeinfo && *info->typeinfo != ti) {
        TF_CODING_ERROR("Type name '%s' is already bound to another C++ type", info->name.c_str());
        return info;
    }
    info->typeinfo = &ti;
    r.byTypeid[std::type_index(ti)] = info;
    return info;
}

}  // namespace

TfType::FactoryBase::~FactoryBase() = default;

TfType::TfType() : _info(nullptr) {}

TfType const &TfType::FindByTypeid(const std::type_info &t) {
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = r.byTypeid.find(std::type_index(t));
    return r.Handle(it == r.byTypeid.end() ? nullptr : it->second);
}

TfType const &TfType::FindByName(const std::string &name) {
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    return r.Handle(it == r.byName.end() ? nullptr : it->second.get());
}

// Aliases set on this very type win over type names. A type name counts only if that type is this
// one or derives from it, so an existing but unrelated type gives the unknown type.
TfType const &TfType::FindDerivedByName(const std::string &name) const {
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (!_info)
        return r.Handle(nullptr);
    auto alias = _info->aliasToDerived.find(name);
    if (alias != _info->aliasToDerived.end())
        return r.Handle(Access::Info(alias->second));
    auto it = r.byName.find(name);
    if (it != r.byName.end() && IsAImpl(it->second.get(), _info))
        return r.Handle(it->second.get());
    return r.Handle(nullptr);
}

TfType const &TfType::GetRoot() {
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    return r.Handle(r.root);
}

const std::string &TfType::GetTypeName() const {
    static const std::string unknown("TfType::_Unknown");
    return _info ? _info->name : unknown;
}

const std::type_info &TfType::GetTypeid() const {
    return _info && _info->typeinfo ? *_info->typeinfo : typeid(void);
}

std::vector<TfType> TfType::GetBaseTypes() const {
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (!_info || _info == r.root)
        return {};
    return _info->bases;
}

std::vector<TfType> TfType::GetDirectlyDerivedTypes() const {
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    return _info ? _info->derived : std::vector<TfType>();
}

// Adds to the caller's set without clearing it, and starts from this type without inserting it.
// The insert result doubles as the visited mark, so a type reached through two bases is expanded
// once.
void TfType::GetAllDerivedTypes(std::set<TfType> *result) const {
    if (!result || !_info)
        return;
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    std::vector<Tf_TypeInfo *> stack{_info};
    while (!stack.empty()) {
        Tf_TypeInfo *t = stack.back();
        stack.pop_back();
        for (const TfType &d : t->derived)
            if (result->insert(d).second)
                stack.push_back(Access::Info(d));
    }
}

// Goes breadth first and appends this type itself first, nearer ancestors before farther ones. If
// D has bases B and C, which both derive from A, the result is D, B, C, A, root: the second A is
// dropped by seen.
void TfType::GetAllAncestorTypes(std::vector<TfType> *result) const {
    if (!result || !_info)
        return;
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    std::deque<TfType> queue{*this};
    std::set<TfType> seen;
    while (!queue.empty()) {
        TfType t = queue.front();
        queue.pop_front();
        if (!seen.insert(t).second)
            continue;
        result->push_back(t);
        if (Access::Info(t) != r.root)
            for (const TfType &b : Access::Info(t)->bases)
                queue.push_back(b);
    }
}

// The map is keyed by alias, so finding a type's aliases means scanning it; they come out in
// alphabetical order.
std::vector<std::string> TfType::GetAliases(TfType derivedType) const {
    std::vector<std::string> out;
    if (!_info)
        return out;
    TypeRegistry &r = Subscribed();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (const auto &kv : _info->aliasToDerived)
        if (kv.second == derivedType)
            out.push_back(kv.first);
    return out;
}

// False if either side is unknown, even when both are.
bool TfType::IsA(TfType queryType) const {
    if (!_info || !queryType._info)
        return false;
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    return IsAImpl(_info, queryType._info);
}

bool TfType::IsRoot() const { return _info && _info == GetRegistry().root; }

TfType const &TfType::Declare(const std::string &typeName) { return Declare(typeName, {}, nullptr); }

TfType const &TfType::Declare(const std::string &typeName, const std::vector<TfType> &bases,
                              DefinitionCallback definitionCallback) {
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // A type declared by name alone (a base a plug-in names before its library defines it) has
    // no bases of its own yet: the first declaration that gives some sets them.
    return r.Handle(DeclareLocked(r, typeName, bases, definitionCallback, bases.empty()));
}

TfType const &TfType::_DefineCpp(const std::type_info &ti, const std::vector<const std::type_info *> &bases) {
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    std::vector<TfType> baseTypes;
    for (const std::type_info *b : bases) {
        // A base not defined yet is declared under the root for now; its own Define sets its
        // bases later.
        Tf_TypeInfo *bi = DefineCppLocked(r, *b, {}, true);
        baseTypes.push_back(Access::Make(bi));
    }
    return r.Handle(DefineCppLocked(r, ti, baseTypes, false));
}

// Repeating an alias for the same type does nothing; using it for another type under the same base
// is an error and the first meaning stays.
void TfType::AddAlias(TfType base, const std::string &name) const {
    if (!_info || !base._info) {
        TF_CODING_ERROR("Cannot add alias '%s' for an unknown type", name.c_str());
        return;
    }
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = base._info->aliasToDerived.find(name);
    if (it != base._info->aliasToDerived.end()) {
        if (it->second != *this)
            TF_CODING_ERROR("Cannot set alias '%s' under '%s': it already names '%s'", name.c_str(),
                            base._info->name.c_str(), it->second.GetTypeName().c_str());
        return;
    }
    base._info->aliasToDerived.emplace(name, *this);
}

void TfType::SetFactory(std::unique_ptr<FactoryBase> factory) const {
    if (!_info) {
        TF_CODING_ERROR("Cannot set the factory of an unknown type");
        return;
    }
    TypeRegistry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // The first factory stays, because callers may already hold its pointer; a second one is
    // destroyed with the parameter.
    if (_info->factory) {
        TF_CODING_ERROR("Cannot change the factory of '%s'", _info->name.c_str());
        return;
    }
    _info->factory = std::move(factory);
}

TfType::FactoryBase *TfType::_GetFactory() const {
    if (!_info)
        return nullptr;
    TypeRegistry &r = Subscribed();
    TfType::DefinitionCallback cb = nullptr;
    {
        // The lock is held only to claim the callback, which then runs after this scope has
        // released it.
        std::lock_guard<std::recursive_mutex> lock(r.mutex);
        if (!_info->factory && _info->definitionCallback) {
            cb = _info->definitionCallback;
            // Cleared before the call, so a callback that asks for this type's factory does not
            // start itself again.
            _info->definitionCallback = nullptr;
        }
    }
    // A declared type defines itself (and its factory) on first need.
    if (cb)
        cb(*this);
    // Read again because the callback may have called SetFactory; still null if it did not.
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    return _info->factory.get();
}

std::ostream &operator<<(std::ostream &out, const TfType &t) { return out << t.GetTypeName(); }

PXR_NAMESPACE_CLOSE_SCOPE
