#pragma once

// The hidden attribute in which the pin and deformer nodes keep their bindings with the scene: a double
// array in the flat form of YMavoWireBinding::serialize.

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "YMavoWireBinding.h"

namespace YmMavoWireStoredBindings {

/// The attribute "wireBindings" ("wbd"): hidden, storable, not connectable; the caller adds it.
MObject createAttribute(MStatus& status);
/// Writes the bindings into the node's attribute.
void store(const MObject& node, const MObject& attribute, const YmMavoWireBindings& bindings);
/// Reads them from the data block; an unreadable list is reported under `who` and gives no bindings.
void read(MDataBlock& block, const MObject& attribute, YmMavoWireBindings& bindings, const char* who);

}  // namespace YmMavoWireStoredBindings
