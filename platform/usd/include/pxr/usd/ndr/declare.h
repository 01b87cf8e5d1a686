/*
 * Gives the Ndr headers their shared vocabulary: forward declarations, container and pointer
 * aliases, and the version value type. The node and property classes stay incomplete here, which
 * lets their headers include this one without a cycle. The pointer aliases also state ownership,
 * since the unique forms own their object and the raw forms only refer to it.
 */
#ifndef PXR_USD_NDR_DECLARE_H
#define PXR_USD_NDR_DECLARE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/refPtr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/weakPtr.h"
#include "pxr/usd/ndr/api.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class NdrNode;
class NdrProperty;
struct NdrNodeDiscoveryResult;

typedef TfToken NdrIdentifier;
typedef std::vector<NdrIdentifier> NdrIdentifierVec;

typedef std::vector<TfToken> NdrTokenVec;
// TfToken brings its own hash functor, which has to be named because the map would otherwise look
// for std::hash. Iteration order is unspecified.
typedef std::unordered_map<TfToken, std::string, TfToken::HashFunctor> NdrTokenMap;
typedef std::vector<std::string> NdrStringVec;
typedef std::pair<TfToken, TfToken> NdrOption;
typedef std::vector<NdrOption> NdrOptionVec;

typedef NdrNode *NdrNodePtr;
typedef NdrNode const *NdrNodeConstPtr;
typedef std::unique_ptr<NdrNode> NdrNodeUniquePtr;
// Holds borrowed pointers, so the nodes must be kept alive by their owner for as long as the list
// is used.
typedef std::vector<NdrNodeConstPtr> NdrNodeConstPtrVec;
typedef std::vector<NdrNodeUniquePtr> NdrNodeUniquePtrVec;

typedef NdrProperty *NdrPropertyPtr;
typedef NdrProperty const *NdrPropertyConstPtr;
typedef std::unique_ptr<NdrProperty> NdrPropertyUniquePtr;
typedef std::vector<NdrPropertyUniquePtr> NdrPropertyUniquePtrVec;

/// A node's version: major and minor numbers, and whether it is the default of its identifier.
/// A version made without numbers is invalid.
class NdrVersion {
public:
    NdrVersion() = default;
    // Not explicit, so a plain int converts to a version: 3 becomes 3.0.
    NDR_API NdrVersion(int major, int minor = 0);

    // Returns a flagged copy through the private constructor and leaves this version unchanged.
    NdrVersion GetAsDefault() const { return NdrVersion(*this, true); }
    int GetMajor() const { return _major; }
    int GetMinor() const { return _minor; }
    bool IsDefault() const { return _isDefault; }
    /// "<major>" or "<major>.<minor>"; "<invalid version>" for an invalid one.
    NDR_API std::string GetString() const;

    // Only 0.0 counts as invalid; 0.1 is valid because one nonzero number is enough.
    explicit operator bool() const { return _major || _minor; }
    // The default flag takes no part in comparison, so 2.0 marked as default equals a plain 2.0.
    bool operator==(const NdrVersion &other) const { return _major == other._major && _minor == other._minor; }
    bool operator!=(const NdrVersion &other) const { return !(*this == other); }
    // Compares major first, then minor as a number: 1.9 comes before 2.0, and 2.2 before 2.10.
    bool operator<(const NdrVersion &other) const {
        return _major < other._major || (_major == other._major && _minor < other._minor);
    }

private:
    NdrVersion(const NdrVersion &x, bool asDefault) : _major(x._major), _minor(x._minor), _isDefault(asDefault) {}
    int _major = 0, _minor = 0;
    bool _isDefault = false;
};

/// Which versions the registry's listing functions report.
enum NdrVersionFilter { NdrVersionFilterDefaultOnly, NdrVersionFilterAllVersions, NdrNumVersionFilters };

PXR_NAMESPACE_CLOSE_SCOPE

#endif
