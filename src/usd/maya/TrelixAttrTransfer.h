#pragma once
// What the braid export chaser, the braid curves reader and the braid prim writers share: the one
// table of a braid curve's scalar attributes, the copy of one Maya scalar plug onto one schema
// attribute, and the widening copy of Maya arrays into USD arrays.
#include <maya/MApiNamespace.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstddef>
#include <string>

#include "MavoPrimWriterSupport.h"
#include "schema/BraidCurves.h"

namespace TrelixUsd {

// One scalar of a braid curve: its Maya attribute, whether it is an int (else a double), and the
// braid-curves attribute that carries it.
struct BraidScalarRow {
    const char* mayaName;
    bool isInt;
    PXR_NS::UsdAttribute (jentra::trelix::usd::BraidCurves::*create)(const PXR_NS::VtValue&, bool) const;
    PXR_NS::UsdAttribute (jentra::trelix::usd::BraidCurves::*get)() const;
};

// The 42 scalars in the order that export and import both walk: the ten layout parameters first.
extern const BraidScalarRow kBraidScalarTable[];
extern const std::size_t kBraidScalarCount;

// "ymTrelixUsd (<node>): <message>" through Maya's error and warning displays.
inline void ReportError(const MFnDependencyNode& node, const std::string& message) {
    MavoUsd::ReportBraidError(node, message);
}
inline void ReportWarning(const MFnDependencyNode& node, const std::string& message) {
    MavoUsd::ReportBraidWarning(node, message);
}

// Copies the networked plug `name` (read as T: double or int) to the schema attribute that `create`
// makes, as its default value. A missing or unreadable plug and a failed write are reported;
// false then.
template <typename T, class Schema>
bool TransferMayaScalarAttrToUsd(const Schema& schema,
                                 PXR_NS::UsdAttribute (Schema::*create)(const PXR_NS::VtValue&, bool) const,
                                 const MFnDependencyNode& node, const char* name) {
    MStatus status;
    const MPlug plug = node.findPlug(name, true, &status);
    T value{};
    if (!status || !plug.getValue(value)) {
        ReportError(node, std::string("Could not get plug '") + name + "' from Maya node.");
        return false;
    }
    const PXR_NS::UsdAttribute attribute = (schema.*create)(PXR_NS::VtValue(), false);
    const bool written = attribute.Set(value, PXR_NS::UsdTimeCode::Default());
    if (!written) ReportError(node, std::string("Could not write '") + name + "' to Usd prim.");
    return written;
}

// Resizes `out` to the Maya array's length and copies N doubles per element: N = 1 from an
// MDoubleArray into doubles, N = 3 from an MVectorArray into GfVec3d. Nothing is narrowed or checked.
template <int N, class MayaArray, class UsdArray>
void ConvertMayaDoubleArrayToUsd(UsdArray& out, const MayaArray& in) {
    out.resize(in.length());
    for (unsigned int i = 0; i < in.length(); ++i) {
        if constexpr (N == 1) {
            out[i] = in[i];
        } else {
            for (int k = 0; k < N; ++k) out[i][k] = in[i][k];
        }
    }
}

}  // namespace TrelixUsd
