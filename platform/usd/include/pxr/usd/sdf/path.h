#ifndef PXR_USD_SDF_PATH_H
#define PXR_USD_SDF_PATH_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/sdf/api.h"

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

#define SDF_PATH_TOKENS                                                                           \
    ((absoluteIndicator, "/"))((childDelimiter, "/"))((propertyDelimiter, "."))                   \
    ((relationshipTargetStart, "["))((relationshipTargetEnd, "]"))((parentPathElement, ".."))     \
    ((mapperIndicator, "mapper"))((expressionIndicator, "expression"))((mapperArgDelimiter, ".")) \
    ((namespaceDelimiter, ":"))((empty, ""))

/// The punctuation and keywords of path text.
TF_DECLARE_PUBLIC_TOKENS(SdfPathTokens, SDF_API, SDF_PATH_TOKENS);

class SdfPath;
struct Sdf_PathNode;

typedef std::vector<SdfPath> SdfPathVector;
typedef std::set<SdfPath> SdfPathSet;

/// A path naming an object of a layer or stage: the absolute root "/", prims ("/A/B", relative
/// "A/B", "../A"), variant selections ("/A{set=sel}B"), properties ("/A.attr", namespaced
/// "/A.ns:attr"), relationship targets ("/A.rel[/T]"), relational attributes
/// ("/A.rel[/T].attr"), mappers ("/A.attr.mapper[/T]"), mapper arguments
/// ("/A.attr.mapper[/T].arg") and expressions ("/A.attr.expression"). Paths are immutable values.
class SdfPath {
public:
    /// The empty path.
    SdfPath() noexcept = default;
    /// Parses the text; malformed text posts a warning naming the fault and gives the empty path.
    SDF_API SdfPath(const std::string &path);

    SDF_API static const SdfPath &EmptyPath();
    SDF_API static const SdfPath &AbsoluteRootPath();
    SDF_API static const SdfPath &ReflexiveRelativePath();

    SDF_API size_t GetPathElementCount() const;
    SDF_API bool IsAbsolutePath() const;
    SDF_API bool IsAbsoluteRootPath() const;
    SDF_API bool IsPrimPath() const;
    SDF_API bool IsAbsoluteRootOrPrimPath() const;
    SDF_API bool IsRootPrimPath() const;
    SDF_API bool IsPropertyPath() const;
    SDF_API bool IsPrimPropertyPath() const;
    SDF_API bool IsNamespacedPropertyPath() const;
    SDF_API bool IsPrimVariantSelectionPath() const;
    SDF_API bool IsPrimOrPrimVariantSelectionPath() const;
    SDF_API bool ContainsPrimVariantSelection() const;
    SDF_API bool ContainsPropertyElements() const;
    SDF_API bool ContainsTargetPath() const;
    SDF_API bool IsRelationalAttributePath() const;
    SDF_API bool IsTargetPath() const;
    SDF_API bool IsMapperPath() const;
    SDF_API bool IsMapperArgPath() const;
    SDF_API bool IsExpressionPath() const;
    bool IsEmpty() const noexcept { return !_node; }

    SDF_API TfToken GetAsToken() const;
    SDF_API TfToken const &GetToken() const;
    SDF_API std::string GetAsString() const;
    SDF_API const std::string &GetString() const;
    SDF_API const char *GetText() const;

    /// This path and its ancestors, root-most first, without the root or "." itself.
    SDF_API SdfPathVector GetPrefixes() const;
    /// The name of the last prim, property or relational attribute element ("" otherwise).
    SDF_API const std::string &GetName() const;
    SDF_API const TfToken &GetNameToken() const;
    /// The last element as written in the path text ("A", ".attr", "{set=sel}", "[/T]" ...).
    SDF_API std::string GetElementString() const;
    SDF_API TfToken GetElementToken() const;
    SDF_API SdfPath ReplaceName(TfToken const &newName) const;
    /// The target of a target, mapper, relational attribute or mapper argument path.
    SDF_API const SdfPath &GetTargetPath() const;
    SDF_API void GetAllTargetPathsRecursively(SdfPathVector *result) const;
    SDF_API std::pair<std::string, std::string> GetVariantSelection() const;
    /// Whether prefix is this path or one of its ancestors, element by element.
    SDF_API bool HasPrefix(const SdfPath &prefix) const;

    SDF_API SdfPath GetParentPath() const;
    SDF_API SdfPath GetPrimPath() const;
    SDF_API SdfPath GetPrimOrPrimVariantSelectionPath() const;
    SDF_API SdfPath GetAbsoluteRootOrPrimPath() const;
    SDF_API SdfPath StripAllVariantSelections() const;

    SDF_API SdfPath AppendPath(const SdfPath &newSuffix) const;
    SDF_API SdfPath AppendChild(TfToken const &childName) const;
    SDF_API SdfPath AppendProperty(TfToken const &propName) const;
    SDF_API SdfPath AppendVariantSelection(const std::string &variantSet, const std::string &variant) const;
    SDF_API SdfPath AppendTarget(const SdfPath &targetPath) const;
    SDF_API SdfPath AppendRelationalAttribute(TfToken const &attrName) const;
    SDF_API SdfPath AppendMapper(const SdfPath &targetPath) const;
    SDF_API SdfPath AppendMapperArg(TfToken const &argName) const;
    SDF_API SdfPath AppendExpression() const;
    SDF_API SdfPath AppendElementString(const std::string &element) const;
    SDF_API SdfPath AppendElementToken(const TfToken &elementTok) const;

    /// This path with oldPrefix replaced by newPrefix (unchanged when oldPrefix is not a prefix);
    /// with fixTargetPaths, target paths inside the path are fixed too.
    SDF_API SdfPath ReplacePrefix(const SdfPath &oldPrefix, const SdfPath &newPrefix, bool fixTargetPaths = true) const;
    SDF_API SdfPath GetCommonPrefix(const SdfPath &path) const;
    SDF_API std::pair<SdfPath, SdfPath> RemoveCommonSuffix(const SdfPath &otherPath, bool stopAtRootPrim = false) const;
    /// A relative path made absolute against an absolute anchor prim path.
    SDF_API SdfPath MakeAbsolutePath(const SdfPath &anchor) const;
    /// An absolute path made relative to an absolute anchor prim path.
    SDF_API SdfPath MakeRelativePath(const SdfPath &anchor) const;

    SDF_API static bool IsValidIdentifier(const std::string &name);
    SDF_API static bool IsValidNamespacedIdentifier(const std::string &name);
    SDF_API static std::vector<std::string> TokenizeIdentifier(const std::string &name);
    SDF_API static std::string JoinIdentifier(const std::vector<std::string> &names);
    SDF_API static std::string JoinIdentifier(const std::string &lhs, const std::string &rhs);
    SDF_API static std::string JoinIdentifier(const TfTokenVector &names);
    SDF_API static std::string JoinIdentifier(const TfToken &lhs, const TfToken &rhs);
    SDF_API static TfTokenVector TokenizeIdentifierAsTokens(const std::string &name);
    SDF_API static std::string StripNamespace(const std::string &name);
    SDF_API static std::pair<std::string, bool> StripPrefixNamespace(const std::string &name,
                                                                       const std::string &matchNamespace);
    /// Whether the text parses; errMsg receives the fault otherwise.
    SDF_API static bool IsValidPathString(const std::string &pathString, std::string *errMsg = 0);

    bool operator==(const SdfPath &rhs) const { return _node == rhs._node || GetToken() == rhs.GetToken(); }
    bool operator!=(const SdfPath &rhs) const { return !(*this == rhs); }
    /// Element by element from the root, each element's text compared; a prefix sorts first.
    SDF_API bool operator<(const SdfPath &rhs) const;
    bool operator>(const SdfPath &rhs) const { return rhs < *this; }
    bool operator<=(const SdfPath &rhs) const { return !(rhs < *this); }
    bool operator>=(const SdfPath &rhs) const { return !(*this < rhs); }

    size_t GetHash() const { return GetToken().Hash(); }
    struct Hash {
        size_t operator()(const SdfPath &path) const { return path.GetHash(); }
    };

private:
    explicit SdfPath(std::shared_ptr<const Sdf_PathNode> node) : _node(std::move(node)) {}
    std::shared_ptr<const Sdf_PathNode> _node;
    friend struct Sdf_PathAccess;
};

inline size_t hash_value(SdfPath const &path) { return path.GetHash(); }
SDF_API std::ostream &operator<<(std::ostream &out, const SdfPath &path);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
