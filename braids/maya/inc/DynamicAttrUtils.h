#pragma once
// What every braid Maya source shares: the failure report of a Maya call and the get-or-create
// routine for typed dynamic attributes.
#include <cstring>
#include <string>

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace orvo::trelix::detail {

/// The source as the braid messages name it: the path from `braids/maya/` on, without its extension
/// (a header reached from a source keeps the `../inc/` of its include).
inline std::string TrelixSourceName(const char* file) {
    std::string path(file);
    const std::size_t at = path.rfind("braids/maya/");
    if (at != std::string::npos && (at == 0 || path[at - 1] == '/')) path.erase(0, at);
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path;
}

/// Prints "ymTrelix [<source>(<line>)] <call>" through the status's own error print.
inline void TrelixReport(const MStatus& status, const char* file, int line, const char* call) {
    const std::string text =
        "ymTrelix [" + TrelixSourceName(file) + "(" + std::to_string(line) + ")] " + call;
    status.perror(text.c_str());
}

}  // namespace orvo::trelix::detail

/// Reports a failed Maya call with the position of this line.
#define TRELIX_REPORT(status, call) ::orvo::trelix::detail::TrelixReport((status), __FILE__, __LINE__, (call))

/// `text` as a MEL string literal: in double quotes, with backslashes and quotes escaped, so that a
/// node or path name always reaches the command as one argument.
inline MString MelQuoted(const MString& text) {
    std::string out = "\"";
    for (const char* c = text.asChar(); *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    out += '"';
    return MString(out.c_str());
}

/// Gives `plug` the node's dynamic attribute `name`, adding the attribute that `create` makes first
/// (made storable, writable and keyable) when the node lacks it. With a modifier the addition is
/// queued and the modifier run at once, together with whatever was queued in it before; a failing
/// run is returned unreported and leaves `plug` untouched.
template <typename Create>
MStatus GetOrCreateDynamicPlug(MPlug& plug, MObject& node, const char* name, MDGModifier* modifier, Create create) {
    MStatus status;
    MFnDependencyNode fnNode(node, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    if (fnNode.hasAttribute(name)) {
        plug = fnNode.findPlug(name, true, &status);
        return status;
    }
    MObject attribute = create();
    MFnAttribute fnAttr(attribute);
    fnAttr.setStorable(true);
    fnAttr.setWritable(true);
    fnAttr.setKeyable(true);
    if (modifier) {
        modifier->addAttribute(node, attribute);
        status = modifier->doIt();
        if (!status) return status;
    } else {
        fnNode.addAttribute(attribute);
    }
    plug = fnNode.findPlug(attribute, true, &status);
    return status;
}

/// The typed dynamic attribute `name` (empty short name, no default data), created when missing.
template <typename DataType>
MStatus GetOrCreateDynamicAttrPlug(MPlug& plug, MObject& node, const char* name, DataType type,
                                   MDGModifier* modifier) {
    return GetOrCreateDynamicPlug(plug, node, name, modifier, [&] {
        MFnTypedAttribute fnAttr;
        return fnAttr.create(name, "", type);
    });
}
