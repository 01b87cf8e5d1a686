// Every numeric attribute of every node type ymMavo registers, typed by a user: each set alone, on a small
// scene, to its minimum, its maximum, 0, -1, the largest value its type holds and NaN where the type takes
// one, then every output of the node pulled (compute, the viewport draw, the MtoA exports and the render
// procedural they feed, the RenderMan RIB export and the procedural its archive feeds, the maya-usd export,
// the Alembic export, the baked debris meshes). Then the combinations users reported.
// Each value runs in a child process under an address-space limit and a time limit, many at once; the
// sweep fails on a crash, an abort, an exception out of a command or a compute, a timeout, running out of
// memory or a point that is not finite, and writes its table into the build folder.
#include <ai.h>
#include <fcntl.h>
#include <mavotest/TempDir.h>
#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <mtoasim/Session.h>
#include <poll.h>
#include <pxr/base/plug/registry.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "RibHost.h"
#include "StudioSupport.h"
#include "ymsRibGen.h"
#include "arnoldsim/ArnoldSim.h"

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_UNDER_ASAN 1
#endif
#endif

namespace {

using studio::mel;
using studio::nodeNamed;
using studio::shapePath;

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

std::string numberText(double v, Kind kind) {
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

std::vector<Value> valuesOf(const Attribute& a) {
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

bool openCase(const std::string& attribute, const std::string& label, std::vector<bool>& seen) {
    for (std::size_t i = 0; i < std::size(kOpenCases); ++i) {
        const OpenCase& m = kOpenCases[i];
        if (attribute == m.attribute && label == m.label) {
            seen[i] = true;
            return true;
        }
    }
    return false;
}

// ---- In a child: the session, the scenes and the pulls. ----

// What one value did: accepted, refused (setAttr failed with an error) or clamped (read back otherwise),
// or a failure with its reason.
struct Outcome {
    std::string result;
    std::string detail;
};

[[noreturn]] void childExit(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            childExit(3);
        }
        done += std::size_t(n);
    }
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return text;
}

std::string lastErrors() {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(mayasim::MessageKind::Error))
        all += (all.empty() ? "" : " | ") + t;
    return oneLine(all);
}

std::string warnings() {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(mayasim::MessageKind::Warning))
        all += (all.empty() ? "" : " | ") + t;
    return oneLine(all);
}

// A session with ymMavo loaded from its module (and maya-usd with the system's USD plug-in), the Arnold
// procedurals loaded as the renderer loads them, and an offscreen context for the viewport.
class ChildSession {
public:
    bool start(std::string& error) {
        m_session = std::make_unique<mayasim::Session>();
        const std::string module = MAVO_MODULE_DIR;
        mayasim::setPluginPath({module + "/ymMavo/plug-ins", mayausdsim::pluginDirectory()});
        mayasim::setScriptPath({module + "/ymMavo/scripts"});
        if (!mel("loadPlugin ymMavo; loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin", false)) {
            error = "loadPlugin: " + lastErrors();
            return false;
        }
        PXR_NS::PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
        if (!mayasim::makeGLContextCurrent(studio::FrontView::kPixels, studio::FrontView::kPixels, &error))
            return false;
        arnoldsim::echoMessages(false);
        for (const char* path : {MAVO_ARNOLD_PROCEDURAL_PATH, TRELIX_ARNOLD_PROCEDURAL_PATH})
            if (!arnoldsim::loadPlugin(path, error)) return false;
        return true;
    }

    // A new scene holding the subject's node, named as the subject says, and the front camera.
    bool makeScene(const Subject& subject, std::string& error) {
        mayasim::clearMessages();
        if (!mel("file -f -new", false)) {
            error = "file -new: " + lastErrors();
            return false;
        }
        MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str()));
        bool made = true;
        switch (subject.scene) {
            case Scene::Alone:
                made = !createAlone(subject.type).empty();
                break;
            case Scene::Existing:
                break;
            case Scene::Fur:
                made = makeFur(subject.node);
                break;
            case Scene::Braid:
                made = makeBraids();
                break;
        }
        if (!made || nodeNamed(subject.node).isNull()) {
            error = "the scene: " + lastErrors();
            return false;
        }
        if (!makeFrontView()) {
            error = "the camera";
            return false;
        }
        mayasim::flushUndo();
        mayasim::clearMessages();
        return true;
    }

    // A node of the type on a scene of its own: a shape under a transform of its own, so that the shape is
    // the node named; a dependency node takes no parent. Named by the host (a node that locks itself as it
    // is made cannot be renamed), the same name on every fresh scene. Empty when it cannot be made.
    static std::string createAlone(const std::string& type) {
        MCommandResult made;
        if (!mayasim::executeMel(
                "createNode transform -n sweepParent; createNode " + type + " -p sweepParent", made, false)) {
            mel("delete sweepParent", false);
            if (!mayasim::executeMel("createNode " + type, made, false)) return std::string();
        }
        MString name;
        return made.getResult(name) ? name.asChar() : std::string();
    }

    // Sets each value the user's way and says what the nodes kept: refused when one was, else clamped when
    // one was.
    Outcome set(const Setting& setting) {
        Outcome all{"accepted", ""};
        for (const Assignment& a : setting.assignments) {
            const Outcome o = set(a.node, a.attribute, a.value);
            if (o.result == "FAIL" || o.result == "refused" || all.result == "accepted")
                all = {o.result, (setting.assignments.size() > 1 ? a.attribute.name + ": " : "") + o.detail};
            if (o.result == "FAIL" || o.result == "refused") break;
        }
        return all;
    }
    Outcome set(const std::string& node, const Attribute& a, const Value& v) {
        const std::string plugName = node + "." + a.name;
        if (v.nan) {
            MPlug plug = MFnDependencyNode(nodeNamed(node)).findPlug(MString(a.name.c_str()), true);
            const MStatus s = a.kind == Kind::Float ? plug.setFloat(NAN) : plug.setDouble(NAN);
            if (!s) return {"refused", "MPlug::setDouble: " + std::string(s.errorString().asChar())};
        } else if (!mel("setAttr " + plugName + " " + v.text)) {
            return {"refused", lastErrors()};
        }
        MCommandResult result;
        double back = 0.0;
        if (!mayasim::executeMel("getAttr " + plugName, result, false) || !numberOf(result, back))
            return {"FAIL", "getAttr after setAttr: " + lastErrors()};
        if (v.nan)
            return std::isnan(back) ? Outcome{"accepted", ""}
                                    : Outcome{"clamped", "to " + numberText(back, a.kind)};
        const double asked = std::strtod(v.text.c_str(), nullptr);
        // A unit attribute keeps its value in internal units (radians, centimetres, seconds): what comes back
        // through the UI unit may differ in the last bits.
        const bool same = a.kind == Kind::Float ? float(back) == float(asked)
                                                : std::fabs(back - asked) <= 1e-12 * std::fabs(asked);
        return same ? Outcome{"accepted", ""} : Outcome{"clamped", "to " + numberText(back, a.kind)};
    }

    // getAttr answers an integer attribute with an int, a 64-bit one with an int64.
    static bool numberOf(const MCommandResult& result, double& out) {
        int i = 0;
        MInt64 l = 0;
        if (result.getResult(out)) return true;
        if (result.getResult(i)) {
            out = i;
            return true;
        }
        if (result.getResult(l)) {
            out = double(l);
            return true;
        }
        return false;
    }

    // Every output of the subject's scene; empty when each held, else the first failure.
    std::string pull(const Subject& subject) {
        std::string failure;
        const auto stage = [&](const char* name, auto&& body) {
            if (!failure.empty()) return;
            try {
                body();
            } catch (const std::bad_alloc&) {
                failure = std::string("out of memory (std::bad_alloc) out of ") + name;
            } catch (const std::exception& e) {
                failure = std::string("exception out of ") + name + ": " + e.what();
            } catch (...) {
                failure = std::string("exception out of ") + name;
            }
        };
        // The node set, and the node the renderer and the exports take the scene's strands from (a braid
        // curve's, debris' or wind's attributes reach the render through the braid core node).
        const std::string renderable = subject.scene == Scene::Fur     ? "furShape"
                                       : subject.scene == Scene::Braid ? "braidShape"
                                                                       : "";
        stage("compute", [&] { failure = computeOutputs(nodeNamed(subject.node)); });
        if (!renderable.empty() && renderable != subject.node)
            stage("compute", [&] { failure = computeOutputs(nodeNamed(renderable)); });
        if (subject.scene == Scene::Fur)
            stage("the fur node's growth", [&] { failure = furPointsFinite(subject.node); });
        stage("the viewport draw", [&] {
            mayasim::Image image;
            mayasim::renderView(0, image);
        });
        MDagPath path;
        if (!renderable.empty() && MDagPath::getAPathTo(nodeNamed(renderable), path)) {
            stage("the MtoA render export", [&] { failure = arnoldExport(path, false); });
            stage("the MtoA file export and the render procedural",
                  [&] { failure = arnoldExport(path, true); });
        }
        if (subject.scene == Scene::Fur) {
            stage("the maya-usd export", [&] {
                exportCommand("mayaUSDExport -file \"" + m_files.file("fur.usda") +
                              "\" -frameRange 1 1 -chaser mavo");
            });
            stage("ymMavoExport", [&] {
                exportCommand("select -r " + m_furTransform + "; ymMavoExport -f \"" +
                              m_files.file("fur.abc") + "\"");
            });
            stage("the RenderMan RIB export and the render procedural", [&] { failure = ribExport(path); });
        } else if (subject.scene == Scene::Braid) {
            stage("the maya-usd export", [&] {
                exportCommand("mayaUSDExport -file \"" + m_files.file("braid.usda") +
                              "\" -frameRange 1 1 -chaser trelix");
            });
            stage("ymMavoBraidFibersExport", [&] {
                exportCommand("ymMavoBraidFibersExport -file \"" + m_files.file("fibers.abc") +
                              "\" braidShape");
            });
            stage("ymMavoExportBakedBraidDebris", [&] {
                exportCommand("ymMavoExportBakedBraidDebris braidShape");
                failure = bakedMeshesFinite();
            });
        }
        return failure;
    }

private:
    bool makeFrontView() {
        const MObject camera = mayasim::createNode("camera");
        if (!MFnCamera(camera).setIsOrtho(true, studio::FrontView::kWidth)) return false;
        MFnTransform xf(MFnDagNode(camera).parent(0));
        if (!xf.setTranslation(MVector(0.0, studio::FrontView::kCentreY, 10.0), MSpace::kTransform))
            return false;
        MDagPath path;
        return MDagPath::getAPathTo(camera, path) &&
               mayasim::setView(0, path, studio::FrontView::kPixels, studio::FrontView::kPixels);
    }
    // A small head with a sparse fur grown on it.
    bool makeFur(const std::string& shapeName) {
        MFnDependencyNode(studio::makeHead(4, 8)).setName("head");
        MCommandResult r;
        if (!mayasim::executeMel("select -r head; ymMavoCreate -cm -dns 40 head", r, false)) return false;
        MStringArray made;
        r.getResult(made);
        if (made.length() != 1) return false;
        m_furTransform = made[0].asChar();
        const MDagPath path = shapePath(m_furTransform);
        if (!path.isValid()) return false;
        MFnDependencyNode(path.node()).setName(MString(shapeName.c_str()));
        return true;
    }
    // Two curves braided by one core node, a debris node placing a few instances and a wind node on the
    // first.
    static bool makeBraids() {
        for (const char* curve : {"c0", "c1"}) {
            const std::string z = curve[1] == '0' ? "0" : "1";
            if (!mel("curve -d 3 -p 0 0 " + z + " -p 1 0.3 " + z + " -p 2 0 " + z + " -p 3 0.3 " + z +
                         " -p 4 0 " + z + " -n " + curve,
                     false))
                return false;
            const MDagPath shape = shapePath(curve);
            if (!shape.isValid()) return false;
            MFnDependencyNode(shape.node()).setName(MString(curve) + "Shape");
        }
        return mel(
            "createNode transform -n braid; createNode ymBraidCore -n braidShape -p braid;"
            "ymMavoConnectCurveToBraid braidShape c0 c1;"
            "createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris;"
            "setAttr debrisShape.inDebrisDensity 3; ymMavoConnectBraidDebrisToCurve debrisShape c0Shape;"
            "createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind;"
            "ymMavoConnectBraidWindMotionNode windShape c0Shape",
            false);
    }

    // Each output attribute (readable, not written by the user) pulled as a value or data.
    static std::string computeOutputs(const MObject& node) {
        MFnDependencyNode fn(node);
        for (unsigned i = 0; i < fn.attributeCount(); ++i) {
            MFnAttribute attr(fn.attribute(i));
            if (!attr.isReadable() || (attr.isWritable() && attr.isStorable()) || attr.isArray()) continue;
            if (!attr.parent().isNull()) continue;
            MPlug plug(node, fn.attribute(i));
            if (fn.attribute(i).hasFn(MFn::kTypedAttribute) ||
                fn.attribute(i).hasFn(MFn::kGenericAttribute)) {
                const MObject data = plug.asMObject();
                if (!data.isNull() && data.hasFn(MFn::kMeshData) && !meshFinite(data))
                    return std::string("non-finite points in ") + plug.name().asChar();
            } else if (fn.attribute(i).hasFn(MFn::kNumericAttribute) ||
                       fn.attribute(i).hasFn(MFn::kUnitAttribute)) {
                plug.asDouble();
            }
        }
        return std::string();
    }
    static bool meshFinite(const MObject& data) {
        MPointArray points;
        MFnMesh(data).getPoints(points);
        for (unsigned i = 0; i < points.length(); ++i)
            if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
                return false;
        return true;
    }
    static std::string furPointsFinite(const std::string& shape) {
        const YMavoFur* fur = mainjob::nodeGroom(nodeNamed(shape));
        if (fur == nullptr) return std::string();
        for (std::size_t s = 0; s < fur->numStrands(); ++s) {
            const YMavoStrand& strand = *fur->strand(s);
            for (std::size_t i = 0; i < strand.numVertices(); ++i) {
                const Yvec3<float>& p = strand.vertices()[i];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    return "non-finite vertex " + std::to_string(i) + " of strand " + std::to_string(s);
            }
        }
        return std::string();
    }
    // The finite check of a node's points, every motion key.
    static std::string pointsFinite(const AtNode* n) {
        if (n == nullptr) return std::string();
        const AtArray* points = AiNodeGetArray(n, AtString("points"));
        if (points == nullptr || AiArrayGetType(points) != AI_TYPE_VECTOR) return std::string();
        const std::size_t count = std::size_t(AiArrayGetNumElements(points)) * AiArrayGetNumKeys(points);
        const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
        std::string bad;
        for (std::size_t i = 0; i < count && bad.empty(); ++i)
            if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z))
                bad = std::string("non-finite point ") + std::to_string(i) + " of " + AiNodeGetName(n);
        AiArrayUnmapConst(points);
        return bad;
    }
    // The node through MtoA's extension for a render or a file export; a file export's procedural
    // expanded as a renderer would. A node without a translator has nothing to pull here.
    std::string arnoldExport(const MDagPath& path, bool file) {
        if (file && !MFileIO::save()) return std::string();
        AtUniverse* universe = AiUniverse();
        std::string failure;
        {
            // Deformation blur over three motion keys, as a shot renders.
            mtoasim::Options options;
            options.fileExport = file;
            options.motionBlur = mtoasim::kMotionBlurAll;
            options.motionSteps = 3;
            mtoasim::Session session(universe, options);
            std::string error;
            if (!session.loadExtension(MAVO2ARNOLD_PATH, error)) failure = "the MtoA extension: " + error;
            const AtNode* exported = failure.empty() ? session.exportNode(path, &error) : nullptr;
            if (exported != nullptr) {
                failure = pointsFinite(exported);
                if (failure.empty())
                    for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 2))
                        for (const AtNode* n : e.nodes)
                            if (failure.empty()) failure = pointsFinite(n);
            }
        }
        AiUniverseDestroy(universe);
        return failure;
    }
    // The fur node's RIB generator as a RenderMan export drives it over a three-sample shutter, and the
    // archive it writes expanded by the render procedural it feeds. A refusal is said in a message and
    // writes no archive.
    std::string ribExport(const MDagPath& path) {
        std::string error;
        std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(path, error));
        if (!generator) return "the RIB generator: " + error;
        const double frame = MAnimControl::currentTime().value();
        const std::string rib = ribhost::writeRib(*generator, path.partialPathName().asChar(),
                                                  {{frame, frame + 0.25, frame + 0.5}, 0.0, 0.5, {}});
        const std::string args = generator->ribData;
        generator.reset();
        if (rib.empty() || args.empty()) return std::string();
        std::vector<ribhost::Request> requests;
        if (!ribhost::parseRib(rib, requests, error)) return "the RIB text: " + error;
        AtUniverse* universe = AiUniverse();
        AtNode* procedural = AiNode(universe, AtString("MavoArnoldProcedural"), AtString("sweepRib"));
        AiNodeSetStr(procedural, AtString("args"), AtString(args.c_str()));
        std::string failure;
        for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 1))
            for (const AtNode* n : e.nodes)
                if (failure.empty()) failure = pointsFinite(n);
        AiUniverseDestroy(universe);
        return failure;
    }
    // Every mesh of the scene, the baked debris among them, with finite points.
    static std::string bakedMeshesFinite() {
        MItDependencyNodes it(MFn::kMesh);
        for (; !it.isDone(); it.next()) {
            MFnMesh mesh(it.thisNode());
            MPointArray points;
            mesh.getPoints(points);
            for (unsigned i = 0; i < points.length(); ++i)
                if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
                    return std::string("non-finite point in ") + mesh.name().asChar();
        }
        return std::string();
    }
    // An export command may refuse with a message; only what escapes it fails.
    static void exportCommand(const std::string& text) { mayasim::executeMel(text, false); }

    std::unique_ptr<mayasim::Session> m_session;
    mavotest::TempDir m_files;
    std::string m_furTransform;
};

// ---- Enumeration, in a child as well: the parent starts no session, so it forks without threads. ----

bool numericAttribute(const MObject& object, Attribute& out) {
    MFnAttribute fn(object);
    out.name = fn.name().asChar();
    if (!fn.isWritable() || fn.isArray()) return false;
    // Children of arrays need an element; children of number compounds are set by name.
    const MObject parent = fn.parent();
    if (!parent.isNull() && MFnAttribute(parent).isArray()) return false;
    if (object.hasFn(MFn::kEnumAttribute)) {
        MFnEnumAttribute e(object);
        short lo = 0, hi = 0;
        out.kind = Kind::Enum;
        out.typeMax = SHRT_MAX;
        out.hasMin = bool(e.getMin(lo));
        out.hasMax = bool(e.getMax(hi));
        out.min = lo;
        out.max = hi;
        return true;
    }
    if (object.hasFn(MFn::kUnitAttribute)) {
        MFnUnitAttribute u(object);
        out.kind = Kind::Double;
        out.typeMax = DBL_MAX;
        out.hasMin = u.hasMin() && u.getMin(out.min);
        out.hasMax = u.hasMax() && u.getMax(out.max);
        return true;
    }
    if (!object.hasFn(MFn::kNumericAttribute)) return false;
    MFnNumericAttribute n(object);
    switch (n.unitType()) {
        case MFnNumericData::kByte:
            out.kind = Kind::Integer;
            out.typeMax = UCHAR_MAX;
            break;
        case MFnNumericData::kChar:
            out.kind = Kind::Integer;
            out.typeMax = SCHAR_MAX;
            break;
        case MFnNumericData::kShort:
            out.kind = Kind::Integer;
            out.typeMax = SHRT_MAX;
            break;
        case MFnNumericData::kInt:
            out.kind = Kind::Integer;
            out.typeMax = INT_MAX;
            break;
        case MFnNumericData::kInt64:
            out.kind = Kind::Integer;
            out.typeMax = double(LLONG_MAX);
            break;
        case MFnNumericData::kFloat:
            out.kind = Kind::Float;
            out.typeMax = FLT_MAX;
            break;
        case MFnNumericData::kDouble:
            out.kind = Kind::Double;
            out.typeMax = DBL_MAX;
            break;
        default:
            return false;  // booleans, compounds (their children come on their own), addresses
    }
    out.hasMin = n.hasMin() && n.getMin(out.min);
    out.hasMax = n.hasMax() && n.getMax(out.max);
    return true;
}

// The subjects and their attributes, written a line each: "S type scene node dynamicOnly" then
// "A name kind typeMax hasMin min hasMax max" lines.
void enumerate(int fd) {
    ChildSession session;
    std::string error;
    if (!session.start(error)) {
        writeLine(fd, "E " + oneLine(error));
        return;
    }
    MCommandResult result;
    MStringArray types;
    if (!mayasim::executeMel("pluginInfo -q -dependNode ymMavo", result, false) || !result.getResult(types)) {
        writeLine(fd, "E pluginInfo -dependNode: " + lastErrors());
        return;
    }
    std::vector<Subject> subjects;
    for (unsigned i = 0; i < types.length(); ++i) {
        const std::string type = types[i].asChar();
        if (type == "ymMavoFurNode")
            subjects.push_back({type, Scene::Fur, "furShape", false});
        else if (type == "ymBraidCore")
            subjects.push_back({type, Scene::Braid, "braidShape", false});
        else if (type == "ymBraidDebris")
            subjects.push_back({type, Scene::Braid, "debrisShape", false});
        else if (type == "ymBraidWindMotion")
            subjects.push_back({type, Scene::Braid, "windShape", false});
        else
            subjects.push_back({type, Scene::Alone, "", false});
    }
    // A type the host makes one node of in every scene is swept on that node.
    mel("file -f -new", false);
    for (Subject& s : subjects)
        if (s.scene == Scene::Alone) {
            const std::vector<std::string> existing = studio::nodesOfType(s.type);
            if (existing.size() == 1) {
                s = {s.type, Scene::Existing, existing[0], false};
            } else {
                mel("file -f -new", false);
                s.node = ChildSession::createAlone(s.type);
                if (s.node.empty()) s.node = "(none)";
            }
        }
    // What every node, shape and transform has from the host (a locator shape holds the dependency node's,
    // the DAG node's and the shape's attributes; manipulators are transforms) is the host's to bound, not
    // the plug-ins'.
    std::set<std::string> hostOwn;
    mel("file -f -new", false);
    for (const MObject& base : {mayasim::createNode("locator"), mayasim::createNode("transform")}) {
        MFnDependencyNode fn(base);
        for (unsigned i = 0; i < fn.attributeCount(); ++i)
            hostOwn.insert(MFnAttribute(fn.attribute(i)).name().asChar());
    }
    // The braid's own attributes live on its curves, added when a curve is connected.
    subjects.push_back({"nurbsCurve", Scene::Braid, "c0Shape", true});
    for (const Subject& s : subjects) {
        if (!session.makeScene(s, error)) {
            writeLine(fd, "S " + s.type + " " + std::to_string(int(s.scene)) + " " + s.node + " " +
                              std::to_string(int(s.dynamicOnly)) + " " + oneLine("not made: " + error));
            continue;
        }
        writeLine(fd, "S " + s.type + " " + std::to_string(int(s.scene)) + " " + s.node + " " +
                          std::to_string(int(s.dynamicOnly)));
        MFnDependencyNode fn(nodeNamed(s.node));
        for (unsigned i = 0; i < fn.attributeCount(); ++i) {
            const MObject object = fn.attribute(i);
            if (s.dynamicOnly ? !MFnAttribute(object).isDynamic()
                              : hostOwn.count(MFnAttribute(object).name().asChar()))
                continue;
            Attribute a;
            if (!numericAttribute(object, a)) continue;
            std::ostringstream line;
            line.precision(17);
            line << "A " << a.name << " " << int(a.kind) << " " << a.typeMax << " " << a.hasMin << " "
                 << a.min << " " << a.hasMax << " " << a.max;
            writeLine(fd, line.str());
        }
    }
}

// The values of one attribute from `first` on, each on a scene of its own: "B index" before a value, "R
// index result detail" after it.
void runValues(int fd, const Subject& subject, const std::vector<Setting>& settings, std::size_t first) {
    ChildSession session;
    std::string error;
    if (!session.start(error)) {
        writeLine(fd, "R " + std::to_string(first) + " FAIL\tthe session: " + oneLine(error));
        return;
    }
    for (std::size_t k = first; k < settings.size(); ++k) {
        writeLine(fd, "B " + std::to_string(k));
        Outcome o;
        if (!session.makeScene(subject, error)) {
            o = {"FAIL", "the scene: " + error};
        } else {
            try {
                o = session.set(settings[k]);
            } catch (const std::bad_alloc&) {
                o = {"FAIL", "out of memory (std::bad_alloc) out of setAttr"};
            } catch (const std::exception& e) {
                o = {"FAIL", std::string("exception out of setAttr: ") + e.what()};
            }
            // A refused value leaves the scene as it was made, which the other values pull already.
            if (o.result != "FAIL" && o.result != "refused") {
                const std::string failure = session.pull(subject);
                if (!failure.empty())
                    o = {"FAIL", failure};
                else if (o.result == "accepted" && !warnings().empty())
                    o.detail = "warned: " + warnings();
            }
        }
        writeLine(fd, "R " + std::to_string(k) + " " + o.result + "\t" + oneLine(o.detail));
    }
}

// ---- The parent. ----

// One child's work: values [next, settings.size()) of one job.
struct Job {
    Subject subject;
    std::vector<Setting> settings;
    std::vector<Outcome> outcomes;
};

struct Running {
    pid_t pid = -1;
    int fd = -1;
    std::size_t job = 0;
    std::size_t current = 0;
    bool begun = false;
    std::chrono::steady_clock::time_point since;
    std::string buffer;
};

void limitChild() {
    // The plug-in's banner and the host's echo of each child would bury the table.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
#ifndef SWEEP_UNDER_ASAN
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
#endif
    // Each child draws and evaluates on the calling thread and a few more: many children run at once.
    setenv("OMP_NUM_THREADS", "2", 1);
    setenv("LP_NUM_THREADS", "0", 1);
}

// The values users typed together, each combination on the scene its nodes live in.
std::vector<Job> combinations() {
    const auto on = [](const char* node, const char* attribute, double value) {
        Attribute a;
        a.name = attribute;
        a.kind = Kind::Double;
        return Assignment{node, a, Value{"", numberText(value, a.kind), false}};
    };
    const Subject braid{"ymBraidCore", Scene::Braid, "braidShape", false};
    const Subject fur{"ymMavoFurNode", Scene::Fur, "furShape", false};
    // Each on a child of its own: these are the ones that take long when they are not refused.
    const std::vector<std::pair<Subject, Setting>> reported = {
        {braid,
         {"braid fibers",
          "9.5 M at ring 256",
          {on("c1Shape", "SamplingRate", 0), on("c1Shape", "NumRadialDiv", 256),
           on("c1Shape", "NumFibers", 9500000), on("c1Shape", "RenderMode", 2)}}},
        {braid,
         {"braid fibers",
          "2.4 M at ring 256",
          {on("c1Shape", "NumRadialDiv", 256), on("c1Shape", "NumFibers", 2400000)}}},
        {braid,
         {"braid fibers",
          "two braids of 1.1 M",
          {on("c0Shape", "NumFibers", 1100000), on("c1Shape", "NumFibers", 1100000)}}},
        {braid,
         {"braid hulls",
          "smoothing 0 at 162000 samples",
          {on("c1Shape", "StrandsSmoothness", 0), on("c1Shape", "SamplingRate", 1e6),
           on("c1Shape", "MaxNumSamples", 162000)}}},
        {braid,
         {"braid hulls",
          "fly-away loop offset 1e6",
          {on("c1Shape", "FlyAwayLoopOffset", 1e6), on("c1Shape", "SamplingRate", 1e6)}}},
        {braid, {"braid debris", "density 1e6", {on("debrisShape", "inDebrisDensity", 1e6)}}},
        {fur, {"fur growth", "density 3e5", {on("furShape", "masterDensity", 3e5)}}},
        {fur, {"fur growth", "density 1e6", {on("furShape", "masterDensity", 1e6)}}},
        {fur, {"fur growth", "density 1e7", {on("furShape", "masterDensity", 1e7)}}},
        {fur, {"fur growth", "8 M vertices a strand", {on("furShape", "cvsPerStrand", 8000000)}}},
        {fur, {"fur render", "render density scale 1e6", {on("furShape", "renderDensityScale", 1e6)}}},
    };
    std::vector<Job> jobs;
    for (const auto& [subject, setting] : reported) jobs.push_back(Job{subject, {setting}, {}});
    return jobs;
}

}  // namespace

// A job's values in one child; the parent starts another from the value after one that took the child down.
class TypedValueSweep : public ::testing::Test {
protected:
    static std::vector<std::string> splitTabs(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string word;
        while (std::getline(in, word, '\t')) out.push_back(word);
        return out;
    }
    static Running spawn(std::size_t jobIndex, const Job& job, std::size_t first) {
        int fds[2];
        Running r;
        if (pipe(fds) != 0) return r;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            limitChild();
            runValues(fds[1], job.subject, job.settings, first);
            childExit(0);
        }
        close(fds[1]);
        r.pid = pid;
        r.fd = fds[0];
        r.job = jobIndex;
        r.current = first;
        r.since = std::chrono::steady_clock::now();
        return r;
    }
};

TEST_F(TypedValueSweep, EveryNumericAttributeHoldsAtEveryTypedValue) {
    // The enumeration.
    std::vector<Job> jobs;
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            limitChild();
            enumerate(fds[1]);
            childExit(0);
        }
        close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                text.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the enumeration died: " << status << "\n"
            << text;
        std::istringstream lines(text);
        Subject subject;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "E") FAIL() << line;
            if (tag == "S") {
                int scene = 0, dynamicOnly = 0;
                in >> subject.type >> scene >> subject.node >> dynamicOnly;
                subject.scene = Scene(scene);
                subject.dynamicOnly = dynamicOnly != 0;
                std::string rest;
                std::getline(in, rest);
                EXPECT_TRUE(rest.empty()) << subject.type << ":" << rest;
            } else if (tag == "A") {
                Attribute a;
                int kind = 0;
                in >> a.name >> kind >> a.typeMax >> a.hasMin >> a.min >> a.hasMax >> a.max;
                a.kind = Kind(kind);
                // A child takes a few attributes' values: a session's start costs about as much as a
                // value, and a value that takes the child down costs only the rest of its share.
                if (jobs.empty() || jobs.back().subject.node != subject.node ||
                    jobs.back().subject.type != subject.type ||
                    jobs.back().settings.size() >= kValuesPerChild)
                    jobs.push_back(Job{subject, {}, {}});
                for (const Value& v : valuesOf(a))
                    jobs.back().settings.push_back(
                        {subject.type + "." + a.name, v.label, {{subject.node, a, v}}});
            }
        }
    }
    std::size_t swept = 0;
    for (const Job& j : jobs) swept += j.settings.size();
    ASSERT_GT(swept, 1000u) << "the plug-ins' node types and their numeric attributes";
    // A developer may sweep the attributes of one type alone (MAVO_SWEEP_ONLY=ymBraidCore).
    if (const char* only = std::getenv("MAVO_SWEEP_ONLY"))
        jobs.erase(
            std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.subject.type != only; }),
            jobs.end());
    // The combinations first: they are the longest, and a timeout among the last jobs would hold the run.
    std::vector<Job> combined = combinations();
    jobs.insert(jobs.begin(), std::make_move_iterator(combined.begin()),
                std::make_move_iterator(combined.end()));

    // The jobs, many children at once.
    const char* jobsText = std::getenv("MAVO_SWEEP_JOBS");
    const std::size_t parallel = jobsText ? std::max(1, std::atoi(jobsText)) : 12;
    for (Job& j : jobs) j.outcomes.assign(j.settings.size(), Outcome{});
    std::vector<Running> running;
    std::size_t nextJob = 0;
    const auto finish = [&](Running& r, const std::string& reason) {
        Job& job = jobs[r.job];
        if (r.current < job.settings.size() && job.outcomes[r.current].result.empty())
            job.outcomes[r.current] = {"FAIL", reason};
        close(r.fd);
        const std::size_t next = r.current + 1;
        const std::size_t jobIndex = r.job;
        r = Running();
        if (next < jobs[jobIndex].settings.size()) r = spawn(jobIndex, jobs[jobIndex], next);
    };
    const auto parse = [&](Running& r) {
        std::size_t end;
        while ((end = r.buffer.find('\n')) != std::string::npos) {
            const std::string line = r.buffer.substr(0, end);
            r.buffer.erase(0, end + 1);
            std::istringstream in(line);
            std::string tag;
            std::size_t index = 0;
            in >> tag >> index;
            if (tag == "B") {
                r.current = index;
                r.begun = true;
                r.since = std::chrono::steady_clock::now();
            } else if (tag == "R" && index < jobs[r.job].settings.size()) {
                std::string rest;
                std::getline(in, rest);
                const std::vector<std::string> words = splitTabs(rest.empty() ? rest : rest.substr(1));
                jobs[r.job].outcomes[index] = {words.empty() ? "FAIL" : words[0],
                                               words.size() > 1 ? words[1] : ""};
                r.current = index + 1;
            }
        }
    };
    std::size_t total = 0;
    for (const Job& j : jobs) total += j.settings.size();
    auto lastReport = std::chrono::steady_clock::now();
    while (true) {
        if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(30)) {
            std::size_t done = 0;
            for (const Job& j : jobs)
                for (const Outcome& o : j.outcomes) done += o.result.empty() ? 0 : 1;
            std::fprintf(stderr, "typed-value sweep: %zu of %zu values\n", done, total);
            lastReport = std::chrono::steady_clock::now();
        }
        while (running.size() < parallel && nextJob < jobs.size()) {
            running.push_back(spawn(nextJob, jobs[nextJob], 0));
            ++nextJob;
        }
        running.erase(
            std::remove_if(running.begin(), running.end(), [](const Running& r) { return r.pid < 0; }),
            running.end());
        if (running.empty() && nextJob >= jobs.size()) break;
        std::vector<pollfd> polls;
        for (const Running& r : running) polls.push_back({r.fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), 200);
        for (std::size_t i = 0; i < running.size(); ++i) {
            Running& r = running[i];
            if (polls[i].revents & (POLLIN | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = read(r.fd, buffer, sizeof buffer);
                if (n > 0) {
                    r.buffer.append(buffer, std::size_t(n));
                    parse(r);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                int status = 0;
                waitpid(r.pid, &status, 0);
                std::string reason;
                if (WIFSIGNALED(status))
                    reason = std::string(WTERMSIG(status) == SIGABRT ? "abort" : "crash") + " (signal " +
                             std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) + ")";
                else if (WEXITSTATUS(status) != 0)
                    reason = "exit status " + std::to_string(WEXITSTATUS(status));
                else
                    reason = "the child ended before the value's result";
                finish(r, reason);
                continue;
            }
            const auto elapsed = std::chrono::steady_clock::now() - r.since;
            if (elapsed > std::chrono::seconds(kSecondsPerValue)) {
                kill(r.pid, SIGKILL);
                waitpid(r.pid, nullptr, 0);
                finish(r, "timeout (" + std::to_string(kSecondsPerValue) + " s)");
            }
        }
    }

    // The table.
    std::map<std::string, int> counts;
    std::ostringstream table;
    std::vector<std::string> failures;
    std::vector<bool> seen(std::size(kOpenCases), false);
    for (const Job& job : jobs)
        for (std::size_t k = 0; k < job.settings.size(); ++k) {
            const Outcome& o = job.outcomes[k];
            const Setting& v = job.settings[k];
            const bool failed = o.result == "FAIL" || o.result.empty();
            const bool elsewhere = failed && openCase(v.title, v.label, seen);
            const std::string result = !failed ? o.result : elsewhere ? "FAIL (open)" : "FAIL";
            ++counts[result];
            table << v.title << "\t" << v.label << "\t" << v.text() << "\t" << result << "\t" << o.detail
                  << "\n";
            if (failed && !elsewhere)
                failures.push_back(v.title + " = " + v.text() + " (" + v.label + "): " + o.detail);
        }
    std::ostringstream summary;
    std::set<std::string> attributes;
    for (const Job& job : jobs)
        for (const Setting& v : job.settings)
            if (v.assignments.size() == 1) attributes.insert(v.title);
    summary << attributes.size() << " attributes, " << total << " values; ";
    for (const auto& c : counts) summary << c.first << " " << c.second << "; ";
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            summary << "\nholds now, its entry can go: " << kOpenCases[i].attribute << " "
                    << kOpenCases[i].label;
    std::ofstream("typed_value_sweep.txt") << "attribute\tvalue\ttyped\toutcome\tdetail\n"
                                           << table.str() << "\n"
                                           << summary.str() << "\n";
    std::printf("%s\n%s\n", table.str().c_str(), summary.str().c_str());
    for (const std::string& f : failures) ADD_FAILURE() << f;
}
