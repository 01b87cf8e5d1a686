/*
 * Generates the standard pointer typedefs for a class by pasting suffixes onto its name. For
 * example, TF_DECLARE_WEAK_PTRS(PlugPlugin) forward-declares the class and yields PlugPluginPtr,
 * PlugPluginConstPtr, PlugPluginPtrVector and PlugPluginConstPtrVector. The combined macro expands
 * both families, which is legal because a class may be forward-declared repeatedly.
 */
#ifndef PXR_BASE_TF_DECLARE_PTRS_H
#define PXR_BASE_TF_DECLARE_PTRS_H

#include "pxr/pxr.h"
#include "pxr/base/tf/refPtr.h"
#include "pxr/base/tf/weakPtr.h"

#include <vector>

// Macros ignore this scope: the declarations land wherever the macro is used, so use it in the
// class's own namespace. The last typedef has no semicolon, leaving it to the caller.
PXR_NAMESPACE_OPEN_SCOPE

/// typeRefPtr, typeConstRefPtr and their vectors.
#define TF_DECLARE_REF_PTRS(type)                                                                 \
    class type;                                                                                   \
    typedef TfRefPtr<type> type##RefPtr;                                                          \
    typedef TfRefPtr<const type> type##ConstRefPtr;                                               \
    typedef std::vector<type##RefPtr> type##RefPtrVector;                                         \
    typedef std::vector<type##ConstRefPtr> type##ConstRefPtrVector

/// typePtr, typeConstPtr and their vectors.
#define TF_DECLARE_WEAK_PTRS(type)                                                                \
    class type;                                                                                   \
    typedef TfWeakPtr<type> type##Ptr;                                                            \
    typedef TfWeakPtr<const type> type##ConstPtr;                                                 \
    typedef std::vector<type##Ptr> type##PtrVector;                                               \
    typedef std::vector<type##ConstPtr> type##ConstPtrVector

#define TF_DECLARE_WEAK_AND_REF_PTRS(type)                                                        \
    TF_DECLARE_WEAK_PTRS(type);                                                                   \
    TF_DECLARE_REF_PTRS(type)

PXR_NAMESPACE_CLOSE_SCOPE

#endif
