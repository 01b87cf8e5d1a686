// The sweep's child: a session with the plug-ins loaded, each case's scene made as a user makes it, the
// value set and everything the scene draws, exports and renders pulled and read back.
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
#include "SweepCases.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

namespace sweep {
namespace {

using studio::mel;
using studio::nodeNamed;
using studio::shapePath;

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

}  // namespace

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return text;
}

namespace {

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

}  // namespace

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

}  // namespace sweep
