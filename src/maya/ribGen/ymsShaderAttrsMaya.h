#pragma once
// Shader attributes filled from a Maya node. They live with the Maya-side gathering so that the
// render side's attribute model holds no Maya types.
#include <maya/MDagPath.h>
#include <maya/MPlug.h>

#include "ymsShaderAttrs.h"

namespace ymsShaderAttrsMaya {

/// Fills `attrs` from the node at `path`: its "rman<kind>..." attributes, the parameters of the
/// nugget nodes connected to its "ribShaderNuggets" and, unless the variant id is -1, the chosen
/// variant's values from the nodes connected to its "ribVariants". A node's "rmanI__variantId"
/// overrides `variantId`. Every list written replaces its key's list; other keys stay.
void FromMaya(ymsShaderAttrs& attrs, const MDagPath& path, int variantId);
void getShaderNuggets(ymsShaderAttrs& attrs, const MPlug& nuggets);
void getVariants(ymsShaderAttrs& attrs, MPlug variants, int variantId);

}  // namespace ymsShaderAttrsMaya
