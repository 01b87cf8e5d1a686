#pragma once
// Attribute reads by long name, shared by the steps of the render archive's gathering.
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <string>

namespace YmMavoArchiveDetail {

// Reads of a node's attributes by long name; an attribute the node lacks reads as `fallback`.
class Plugs {
public:
    explicit Plugs(const MObject& node) : m_fn(node) {}
    MPlug plug(const char* name) const {
        MStatus status;
        MPlug p = m_fn.findPlug(MString(name), true, &status);
        return status ? p : MPlug();
    }
    bool b(const char* name, bool fallback) const {
        const MPlug p = plug(name);
        return p.isNull() ? fallback : p.asBool();
    }
    int i(const char* name, int fallback) const {
        const MPlug p = plug(name);
        return p.isNull() ? fallback : p.asInt();
    }
    short s(const char* name, short fallback) const {
        const MPlug p = plug(name);
        return p.isNull() ? fallback : p.asShort();
    }
    float f(const char* name, float fallback) const {
        const MPlug p = plug(name);
        return p.isNull() ? fallback : p.asFloat();
    }
    double d(const char* name, double fallback) const {
        const MPlug p = plug(name);
        return p.isNull() ? fallback : p.asDouble();
    }
    std::string str(const char* name) const {
        const MPlug p = plug(name);
        return p.isNull() ? std::string() : std::string(p.asString().asChar());
    }
    MString nodeName() const { return m_fn.name(); }

private:
    MFnDependencyNode m_fn;
};

}  // namespace YmMavoArchiveDetail
