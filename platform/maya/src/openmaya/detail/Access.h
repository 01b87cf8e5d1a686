#pragma once
// The one way the host's own code (and the test control) reaches behind the API classes: their storage is
// private, as it is in the SDK, so plug-in code can't come to depend on it.
#include <maya/MArgList.h>
#include <maya/MBoundingBox.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSyntax.h>
#include <maya/internal/ArrayTemplate.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace MayaInternal {

struct ApiAccess {
    template <class Array>
    static auto& items(Array& array) {
        return static_cast<typename Array::Base&>(array).fItems;
    }
    template <class Array>
    static const auto& items(const Array& array) {
        return static_cast<const typename Array::Base&>(array).fItems;
    }
    // An API array holding `values`, converted to its element type.
    template <class Array, class T>
    static Array array(const std::vector<T>& values) {
        Array out;
        auto& items = static_cast<typename Array::Base&>(out).fItems;
        items.reserve(values.size());
        for (const T& v : values)
            items.push_back(static_cast<typename std::decay_t<decltype(items)>::value_type>(v));
        return out;
    }

    static const std::shared_ptr<ObjectImpl>& impl(const MObject& object) { return object.fImpl; }
    static MObject object(std::shared_ptr<ObjectImpl> impl) { return MObject(std::move(impl)); }

    static const std::shared_ptr<PlugRef>& ref(const MPlug& plug) { return plug.fRef; }
    static MPlug plug(std::shared_ptr<PlugRef> ref) { return MPlug(std::move(ref)); }

    static const SyntaxData& syntax(const MSyntax& syntax) { return *syntax.fData; }

    static const std::vector<ArgItem>& args(const MArgList& list) { return list.fItems; }
    static void addArg(MArgList& list, const ArgItem& item) { list.fItems.push_back(item); }

    static const ScriptValue& value(const MCommandResult& result) { return *result.fValue; }
    static void setValue(MCommandResult& result, const ScriptValue& value) { result.setValue(value); }

    static const std::vector<std::shared_ptr<ObjectImpl>>& nodes(const MDagPath& path) { return path.fNodes; }
    static MDagPath path(std::vector<std::shared_ptr<ObjectImpl>> nodes) {
        return MDagPath::fromNodes(std::move(nodes));
    }

    // Whether a box holds anything yet (an empty box and a box of the origin alone differ).
    static bool isEmpty(const MBoundingBox& box) { return box.fEmpty; }
};

}  // namespace MayaInternal
