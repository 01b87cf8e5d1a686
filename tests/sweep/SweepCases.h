// The sweep's cases and what a child answers for each: shared by the parent, which plans the cases and
// decides the verdict, and the child, which makes the scenes and pulls them.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_UNDER_ASAN 1
#endif
#endif

namespace sweep {

// What a child may map: a session with its plug-ins and a small scene takes a few hundred MiB, so a value
// that asks for more than this is one the system must refuse before it allocates.
constexpr rlim_t kAddressSpace = rlim_t(4) << 30;
// A value's scene, setAttr and pulls take well under a second here; past this the child is stopped and the
// value fails as a timeout. The sanitizer build runs several times slower.
#ifdef SWEEP_UNDER_ASAN
constexpr int kSecondsPerValue = 180;
#else
constexpr int kSecondsPerValue = 45;
#endif
constexpr std::size_t kValuesPerChild = 30;

// The scenes a node type is swept on: where its attributes have inputs to act on and outputs to pull.
// Alone: made by createNode on an empty scene; Existing: the one node of the type every scene holds.
enum class Scene { Alone, Existing, Fur, Braid };

// A node the sweep sets attributes on, and how its scene is made.
struct Subject {
    std::string type;  // as `nodeType` names it; the braid curve as "nurbsCurve"
    Scene scene = Scene::Alone;
    std::string node;          // the node's name in its scene
    bool dynamicOnly = false;  // only the attributes the plug-ins added to a host node
};

enum class Kind { Integer, Float, Double, Enum };

struct Attribute {
    std::string name;
    Kind kind = Kind::Double;
    double typeMax = 0.0;  // the largest value the type holds
    bool hasMin = false, hasMax = false;
    double min = 0.0, max = 0.0;
};

// One typed value: the text setAttr is given, or NaN, which MEL cannot spell and a script sets through
// the API (MPlug) as Python's OpenMaya does.
struct Value {
    std::string label;  // "min", "max", "0", "-1", "type max", "NaN"
    std::string text;
    bool nan = false;
};

inline std::string numberText(double v, Kind kind) {
    char buffer[40];
    if (kind == Kind::Integer || kind == Kind::Enum)
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// One attribute of a scene's node set to one value.
struct Assignment {
    std::string node;
    Attribute attribute;
    Value value;
};

// What one child runs on one fresh scene: one value of one attribute, or a combination users typed.
struct Setting {
    std::string title;  // "type.attribute", or what the combination tries
    std::string label;
    std::vector<Assignment> assignments;
    std::string text() const {
        if (assignments.size() == 1) return assignments[0].value.text;
        std::string all;
        for (const Assignment& a : assignments)
            all += (all.empty() ? "" : "; ") + a.node + "." + a.attribute.name + " " + a.value.text;
        return all;
    }
};

inline std::vector<Value> valuesOf(const Attribute& a) {
    std::vector<Value> values;
    const auto add = [&](const std::string& label, double v) {
        const std::string text = numberText(v, a.kind);
        for (Value& seen : values)
            if (!seen.nan && seen.text == text) {
                seen.label += "," + label;
                return;
            }
        values.push_back({label, text, false});
    };
    if (a.hasMin) add("min", a.min);
    if (a.hasMax) add("max", a.max);
    add("0", 0.0);
    add("-1", -1.0);
    add("type max", a.typeMax);
    if (a.kind == Kind::Float || a.kind == Kind::Double) values.push_back({"NaN", "nan", true});
    return values;
}

// Cases the tree does not hold yet, each an open fault: the sweep reports them in its table without failing
// on them, so that every other case holds the tree to what it does now. The attribute or combination (as the
// table names it) and the value's label; any failure of that case counts. An entry whose case holds is named
// in the summary so that it can go; this list is meant to be empty.
struct OpenCase {
    const char* attribute;
    const char* label;
};
const std::vector<OpenCase> kOpenCases = {};

inline bool openCase(const std::string& attribute, const std::string& label, std::vector<bool>& seen) {
    for (std::size_t i = 0; i < std::size(kOpenCases); ++i) {
        const OpenCase& m = kOpenCases[i];
        if (attribute == m.attribute && label == m.label) {
            seen[i] = true;
            return true;
        }
    }
    return false;
}

// What one value did: accepted, refused (setAttr failed with an error) or clamped (read back otherwise),
// or a failure with its reason.
struct Outcome {
    std::string result;
    std::string detail;
};

std::string oneLine(std::string text);

// A child's end: what it wrote flushed, no destructors of the session run.
[[noreturn]] inline void childExit(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

// In a child: the subjects and their attributes written to `fd`, or the values of one job from `first` on.
void enumerate(int fd);
void runValues(int fd, const Subject& subject, const std::vector<Setting>& settings, std::size_t first);

}  // namespace sweep
