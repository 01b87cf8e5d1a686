// The sweep's cases and what a child answers for each: shared by the parent, which plans the cases and
// decides the verdict, and the child, which makes the scenes and pulls them.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SweepPipe.h"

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
// A value's scene, setAttr and pulls take a few seconds of processor time at most here (the session and
// its threads together); past this the child is stopped and the value fails as over its time. Processor
// time, not wall time, so that a loaded host does not fail a value that only waited. The wall limit is a
// guard against a child that hangs without using the processor. The sanitizer build runs several times
// slower.
#ifdef SWEEP_UNDER_ASAN
constexpr double kCpuSecondsPerValue = 240.0;
#else
constexpr double kCpuSecondsPerValue = 60.0;
#endif
// A combination the users reported may grow what it is there to bound to the edge of the bound (two furs
// of 309 k strands grown, then every export of both, take 57 s to 80 s of processor time here; five braids
// at 5000 samples, each consumer building hulls to the evaluation's bound, 43 s alone and past 120 s beside
// a full test run, whose threads share the cores' caches and siblings): it has five times a value's
// processor time, still far below what work past the bounds would take, and the wall guard stays.
constexpr double kCpuSecondsPerCombination = 5.0 * kCpuSecondsPerValue;
constexpr int kWallSecondsPerValue = 900;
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
    std::vector<std::string> prelude;  // lines run on the scene before the values, as a wiring's
    std::string expect;  // for a combination: what a warning or error of its scene must say, else it fails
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
// table names it; "type.*" for every attribute of a type) and the value's label ("*" for every value), and
// why it is open; any failure of that case counts. An entry whose cases all hold is named in the summary so
// that it can go; this list is meant to be empty.
struct OpenCase {
    const char* attribute;
    const char* label;
    const char* reason;
};
extern const std::vector<OpenCase> kOpenCases;

inline bool openCase(const std::string& attribute, const std::string& label, std::vector<bool>& seen) {
    for (std::size_t i = 0; i < kOpenCases.size(); ++i) {
        const OpenCase& m = kOpenCases[i];
        const std::string pattern = m.attribute;
        const bool anyAttribute =
            pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
            attribute.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
        if ((attribute == pattern || anyAttribute) && (label == m.label || std::string(m.label) == "*")) {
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
    double cpuSeconds = -1.0;  // the processor time the case took, its threads' included; -1 when unknown
};

std::string oneLine(std::string text);

// A case's outcome once its expectation is weighed: a combination is there for a warning (or a refusal),
// and fails when what its scene said does not hold it.
inline Outcome withExpectation(const Outcome& o, const std::string& expect, const std::string& said) {
    if (o.result == "FAIL" || expect.empty()) return o;
    // A combination there for what must not be refused (values that fit) names the refusal after a '!'.
    if (expect[0] == '!') {
        if (said.find(expect.substr(1)) == std::string::npos) return o;
        return {"FAIL", "it was refused though it fits (\"" + expect.substr(1) + "\" came)"};
    }
    // Alternatives, any of which will do, are split by '|'.
    std::size_t from = 0;
    for (std::size_t bar; from <= expect.size(); from = bar + 1) {
        bar = expect.find('|', from);
        if (bar == std::string::npos) bar = expect.size();
        if (said.find(expect.substr(from, bar - from)) != std::string::npos) return o;
    }
    return {"FAIL", "the warning it is there for did not come (\"" + expect + "\")"};
}

// What the sweep makes of one case: the table's word for it, and whether the sweep fails on it.
struct Verdict {
    std::string result;  // "accepted", "clamped", "refused", "FAIL" or "FAIL (open)"
    bool fails = false;
};
inline Verdict verdictOf(const Outcome& o, const Setting& s, std::vector<bool>& seen) {
    const bool failed = o.result == "FAIL" || o.result.empty() ||
                        (o.result != "accepted" && o.result != "clamped" && o.result != "refused");
    if (!failed) return {o.result, false};
    if (openCase(s.title, s.label, seen)) return {"FAIL (open)", false};
    return {"FAIL", true};
}

// Whether a failed setAttr's errors name what it refused: the attribute (by the name the sweep set) or the
// value as it was typed.
inline bool namesRefused(const std::string& errors, const std::string& attribute, const std::string& typed) {
    return errors.find(attribute) != std::string::npos ||
           (!typed.empty() && errors.find(typed) != std::string::npos);
}

// In a child: the subjects and their attributes written to `fd`, or the values of one job from `first` on.
void enumerate(int fd);
void runValues(int fd, const Subject& subject, const std::vector<Setting>& settings, std::size_t first);

}  // namespace sweep
