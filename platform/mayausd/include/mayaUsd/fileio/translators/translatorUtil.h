#ifndef MAYAUSD_FILEIO_TRANSLATORS_TRANSLATOR_UTIL_H
#define MAYAUSD_FILEIO_TRANSLATORS_TRANSLATOR_UTIL_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/pxr.h>
#include <pxr/usd/usd/prim.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

PXR_NAMESPACE_OPEN_SCOPE

/// Node-making helpers for prim readers.
struct UsdMayaTranslatorUtil {
    /// Makes a transform named after the prim under parentNode, with the prim's xform ops when it
    /// has them, and registers it at the prim's path when context is given.
    MAYAUSD_CORE_PUBLIC
    static bool CreateTransformNode(const UsdPrim& usdPrim, MObject& parentNode,
                                    const UsdMayaPrimReaderArgs& args, UsdMayaPrimReaderContext* context,
                                    MStatus* status, MObject* mayaNodeObj);

    /// Makes a node of nodeTypeName named after the prim under parentNode (a DG node when the
    /// type is not a DAG type) and registers it at the prim's path when context is given.
    MAYAUSD_CORE_PUBLIC
    static bool CreateNode(const UsdPrim& usdPrim, const MString& nodeTypeName, MObject& parentNode,
                           UsdMayaPrimReaderContext* context, MStatus* status, MObject* mayaNodeObj);

    MAYAUSD_CORE_PUBLIC
    static bool CreateNode(const SdfPath& usdPath, const MString& nodeTypeName, MObject& parentNode,
                           UsdMayaPrimReaderContext* context, MStatus* status, MObject* mayaNodeObj);

    MAYAUSD_CORE_PUBLIC
    static bool CreateNode(const MString& nodeName, const MString& nodeTypeName, MObject& parentNode,
                           MStatus* status, MObject* mayaNodeObj);
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
