/*
 * Forward-declares the shader node and property classes and names their pointer types, so headers
 * can mention them without the full definitions.
 */
#ifndef PXR_USD_SDR_DECLARE_H
#define PXR_USD_SDR_DECLARE_H

#include "pxr/pxr.h"
#include "pxr/usd/ndr/declare.h"
#include "pxr/usd/sdr/api.h"

#include <memory>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class SdrShaderNode;
class SdrShaderProperty;

typedef SdrShaderNode *SdrShaderNodePtr;
typedef SdrShaderNode const *SdrShaderNodeConstPtr;
typedef std::unique_ptr<SdrShaderNode> SdrShaderNodeUniquePtr;
/* Holds raw pointers and does not own the nodes. */
typedef std::vector<SdrShaderNodeConstPtr> SdrShaderNodePtrVec;

typedef SdrShaderProperty *SdrShaderPropertyPtr;
typedef SdrShaderProperty const *SdrShaderPropertyConstPtr;
typedef std::unique_ptr<SdrShaderProperty> SdrShaderPropertyUniquePtr;
/* Owns its properties, so it can be moved but not copied. */
typedef std::vector<SdrShaderPropertyUniquePtr> SdrShaderPropertyUniquePtrVec;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
