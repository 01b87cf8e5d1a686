/*
 * Aliases the key-sorted map and the vector that hold JsValue elements, needing only its forward
 * declaration.
 */
#ifndef PXR_BASE_JS_TYPES_H
#define PXR_BASE_JS_TYPES_H

#include "pxr/pxr.h"

#include <map>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class JsValue;

typedef std::map<std::string, JsValue> JsObject;
typedef std::vector<JsValue> JsArray;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
