#ifndef PXR_BASE_TF_TYPE_H
#define PXR_BASE_TF_TYPE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

struct Tf_TypeInfo;
class TfPyObjWrapper;

/// A runtime type: a name, base types, aliases under its bases, and an optional factory. Types
/// are declared by name (e.g. from plug-in metadata) and defined with their C++ type later.
class TfType {
public:
    /// The C++ bases of a type given to Define.
    template <class... Args>
    struct Bases {};

    /// Base class of the factory objects attached to types.
    class FactoryBase {
    public:
        TF_API virtual ~FactoryBase();
    };

    using DefinitionCallback = void (*)(TfType);

    /// The unknown type.
    TF_API TfType();

    bool operator==(const TfType &t) const { return _info == t._info; }
    bool operator!=(const TfType &t) const { return _info != t._info; }
    /// An arbitrary order that is stable within a run.
    bool operator<(const TfType &t) const { return _info < t._info; }
    bool operator>(const TfType &t) const { return _info > t._info; }
    bool operator<=(const TfType &t) const { return _info <= t._info; }
    bool operator>=(const TfType &t) const { return _info >= t._info; }

    template <typename T>
    static TfType const &Find() {
        return FindByTypeid(typeid(T));
    }
    template <typename T>
    static TfType const &Find(const T &obj) {
        return FindByTypeid(typeid(obj));
    }
    static TfType const &Find(const std::type_info &t) { return FindByTypeid(t); }
    TF_API static TfType const &FindByTypeid(const std::type_info &t);

    /// The type with this name; aliases do not count at this level.
    TF_API static TfType const &FindByName(const std::string &name);

    /// A type derived from this one, by name or by an alias declared under this type.
    TF_API TfType const &FindDerivedByName(const std::string &name) const;
    template <typename BASE>
    static TfType const &FindDerivedByName(const std::string &name) {
        return Find<BASE>().FindDerivedByName(name);
    }

    TF_API static TfType const &GetRoot();

    /// Ties a Python class to this type (the bound class of a C++ type). Built with the Python
    /// support (libusdPySupport here).
    TF_API void DefinePythonClass(const TfPyObjWrapper &classObj) const;

    TF_API const std::string &GetTypeName() const;
    /// The C++ type bound by Define, or typeid(void) for a type only declared.
    TF_API const std::type_info &GetTypeid() const;
    TF_API std::vector<TfType> GetBaseTypes() const;
    TF_API std::vector<TfType> GetDirectlyDerivedTypes() const;
    /// Adds every type derived from this one, at any depth.
    TF_API void GetAllDerivedTypes(std::set<TfType> *result) const;
    /// This type, then its ancestors in breadth-first order of the declared bases.
    TF_API void GetAllAncestorTypes(std::vector<TfType> *result) const;
    TF_API std::vector<std::string> GetAliases(TfType derivedType) const;

    TF_API bool IsA(TfType queryType) const;
    template <typename T>
    bool IsA() const {
        return IsA(Find<T>());
    }

    bool IsUnknown() const { return _info == nullptr; }
    TF_API bool IsRoot() const;
    explicit operator bool() const { return !IsUnknown(); }

    TF_API static TfType const &Declare(const std::string &typeName);
    TF_API static TfType const &Declare(const std::string &typeName, const std::vector<TfType> &bases,
                                        DefinitionCallback definitionCallback = nullptr);

    template <typename T, typename BaseTypes = Bases<>>
    static TfType const &Define();

    /// Registers name as an alias of this type among the types derived from base.
    TF_API void AddAlias(TfType base, const std::string &name) const;
    /// Registers name as an alias of Derived among the types derived from Base.
    template <typename Base, typename Derived>
    static void AddAlias(const std::string &name) {
        Find<Derived>().AddAlias(Find<Base>(), name);
    }
    TfType const &Alias(TfType base, const std::string &name) const {
        AddAlias(base, name);
        return *this;
    }

    TF_API void SetFactory(std::unique_ptr<FactoryBase> factory) const;
    template <class T>
    void SetFactory(std::unique_ptr<T> &factory) const {
        SetFactory(std::unique_ptr<FactoryBase>(std::move(factory)));
    }
    template <class T>
    void SetFactory() const {
        SetFactory(std::unique_ptr<FactoryBase>(new T));
    }
    template <class T>
    T *GetFactory() const {
        return dynamic_cast<T *>(_GetFactory());
    }

private:
    explicit TfType(Tf_TypeInfo *info) : _info(info) {}
    TF_API FactoryBase *_GetFactory() const;
    TF_API static TfType const &_DefineCpp(const std::type_info &ti, const std::vector<const std::type_info *> &bases);
    template <class... Args>
    static std::vector<const std::type_info *> _TypeIds(Bases<Args...> *) {
        return {&typeid(Args)...};
    }

    Tf_TypeInfo *_info;
    friend struct Tf_TypeRegistryAccess;
};

TF_API std::ostream &operator<<(std::ostream &out, const TfType &t);

template <typename T, typename BaseTypes>
TfType const &TfType::Define() {
    return _DefineCpp(typeid(T), _TypeIds(static_cast<BaseTypes *>(nullptr)));
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
