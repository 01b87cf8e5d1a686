// The sweep's child: a session with the plug-ins loaded, each case's scene made as a user makes it, the
// value set and everything the scene draws, exports and renders pulled and read back.
#include <GL/gl.h>
#include <ai.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <mavotest/DebrisPrototypes.h>
#include <mavotest/TempDir.h>
#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mtoasim/Session.h>
#include <orvo/YMemoryHeadroom.h>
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
#include "SweepReadBack.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

namespace sweep {
namespace {

using studio::mel;
using studio::nodeNamed;
using studio::shapePath;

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

// Every warning and error of the scene's messages, whole, for a case that looks for what it is there for.
std::string saidText() {
    std::string all;
    for (const auto kind : {mayasim::MessageKind::Warning, mayasim::MessageKind::Error})
        for (const std::string& t : mayasim::messageTexts(kind)) all += t + "\n";
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity == 1 || m.severity == 2) all += m.text + "\n";
    return all;
}

std::string warnings() {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(mayasim::MessageKind::Warning))
        all += (all.empty() ? "" : " | ") + t;
    return oneLine(all);
}

// The system's memory figures read from `path` (null: the kernel's again) by this program and by every
// module it has loaded: the header that reads them is inline, and a plug-in loaded on its own keeps its own
// copy of the file's name, found here by its symbol's name.
void memoryInfoEverywhere(const char* path) {
    YMemoryHeadroom::memoryInfoPathForTests(path);
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* chosen) {
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
            void* module = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            if (module == nullptr) return 0;
            if (void* name = dlsym(module, "_ZZN15YMemoryHeadroom6detail14memoryInfoPathEvE4path"))
                *static_cast<const char**>(name) =
                    chosen ? static_cast<const char*>(chosen) : "/proc/meminfo";
            dlclose(module);
            return 0;
        },
        const_cast<char*>(path));
}

// A script's words for a curve under a transform of its own, the shape named <name>Shape.
std::string curveSteps(const std::string& name, const std::string& points) {
    return "createNode transform -n " + name + "; createNode nurbsCurve -n " + name + "Shape -p " + name +
           "; curve -r -d 1 " + points + " " + name + "Shape";
}

// How a user wires each node type that the fur and braid scenes do not hold by themselves: the scene it
// starts from and the lines run on it, the system's own create and connect commands where it has them
// (the createNode and connectAttr lines of a script where it has none). In a line, FUR stands for the fur's
// transform, PROTOTYPES for the debris prototype folder, FIELD for the scene's first field node and CTX for a
// tool context's name (new on each scene: a context outlives the scene); the line STROKE is a marquee over
// the brow in the front view, as a groomer drags one, PRESS a press at the brow and Enter; OTHER HEAD makes
// a second head mesh named "other", NAN MESH a small one with a NaN point (the check of the sweep's own
// verdict), SECOND FUR a fur grown on it as the first, its shape named fur2Shape; SAY <text> a warning of
// that text, as a command would give it (the check of the sweep's own verdict too). STROKE WHOLE is a
// marquee over the whole view; SELECTED PAST ONE DISPATCH checks that the fur's strands pass one compute
// dispatch of the context and that the scene's strand-select node holds more than that; TRY <line> runs a
// line that may fail, as a refusal does, if it says why in an error; MEMAVAILABLE <KiB> has the system say it
// has that much memory available, as a loaded machine does, for the rest of the scene.
struct Wiring {
    const char* type;
    Scene base;
    std::vector<std::string> steps;
};
const std::vector<Wiring>& wirings() {
    static const std::string wire =
        curveSteps("wire", "-p 0.5 0.5 0 -p 0.5 0.5 0.1 -p 0.5 0.5 0.2 -p 0.5 0.5 0.3");
    static const std::string clumps = "ymMavoDetectClumps -dc1 12 -mnc FUR";
    // Clumps detected over the groom, then one made with the clump tool at the brow, a press and Enter.
    static const std::vector<std::string> clumpTool = {
        "select -r FUR; ymMavoClump -detectClumps 6 furShape",
        "ymMavoClumpToolContext CTX; setToolTo CTX; ymMavoClumpToolContext -e -createMode 0 -majorRadius "
        "0.35 "
        "-minorRadius 0.35 CTX",
        "select -r FUR", "PRESS", "setToolTo selectSuperContext"};
    static const std::string layout =
        curveSteps("root", "-p 0 0 0 -p 1 0 0 -p 2 0 0") +
        "; createNode ymBraidLayout -n layout; createNode ymBraidController -n controller; "
        "createNode transform -n generator; createNode ymBraidGenerator -n generatorShape -p generator; "
        "connectAttr rootShape.worldSpace[0] controller.inCurve; connectAttr layout.outBraid "
        "controller.inBraid; "
        "connectAttr controller.outBraid generatorShape.inBraid";
    static const std::vector<Wiring> all = {
        {"ymMavoGCDeformer", Scene::Fur, {clumps, "ymMavoDeformer -gcd -n gcd1 FUR strandControlCurves"}},
        {"ymMavoGuideCurveDeformerNode",
         Scene::Fur,
         {clumps,
          "createNode transform -n legacyGcd; createNode ymMavoGuideCurveDeformerNode -n legacyGcdShape -p "
          "legacyGcd",
          wire, "connectAttr wireShape.worldSpace[0] legacyGcdShape.currentPoseNurbs[0]"}},
        {"ymMavoFurSkinningNode",
         Scene::Fur,
         {clumps, "select -r FUR strandControlCurves; ymMavoSkinning -cn -sm curves"}},
        {"ymMavoFieldNode", Scene::Fur, {"ymMavoField -createFieldSolverNode furShape"}},
        {"ymMavoFieldCurveNode",
         Scene::Fur,
         {"ymMavoField -createFieldSolverNode furShape", curveSteps("along", "-p 0 0 1 -p 0 1 1 -p 0 2 1"),
          "ymMavoField -createFieldCurveNode FIELD along"}},
        {"ymMavoClumpToolNode", Scene::Fur, clumpTool},
        {"ymMavoClumpCurveSet", Scene::Fur, clumpTool},
        {"ymMavoDebrisNode",
         Scene::Fur,
         {"ymMavoDebris -cdb FUR",
          "setAttr -type \"string\" FUR_debrisShape.objDirectoryPath \"PROTOTYPES\"; select -r FUR_debris; "
          "ymMavoDebris -add \"1 2 3 4\""}},
        {"ymMavoStrandSelectNode",
         Scene::Fur,
         {"select -r furShape; ymMavoStrandSelectContext CTX; setToolTo CTX", "STROKE",
          "setToolTo selectSuperContext"}},
        {"ymMavoWirePinNode",
         Scene::Fur,
         {wire,
          "createNode transform -n pin; createNode ymMavoWirePinNode -n pinShape -p pin; "
          "connectAttr wireShape.worldSpace[0] pinShape.wireCurve[0]; "
          "connectAttr pinShape.furChanged furShape.furChanged[0]"}},
        {"ymMavoWirePinFullNode",
         Scene::Fur,
         {wire,
          "createNode transform -n fullPin; createNode ymMavoWirePinFullNode -n fullPinShape -p fullPin; "
          "connectAttr wireShape.worldSpace[0] fullPinShape.inputWireCurves[0]; "
          "connectAttr fullPinShape.furChanged furShape.furChanged[0]"}},
        {"ymMavoBraidNode",
         Scene::Fur,
         {curveSteps("braidCurve", "-p 0 0.6 1.6 -p 0.05 0.3 1.6 -p 0 0 1.6 -p 0.05 -0.3 1.6"),
          "ymMavoBraid braidCurve"}},
        {"ymMavoCoilNode",
         Scene::Fur,
         {curveSteps("coilCurve", "-p 0 0 2 -p 0 1 2 -p 0 2 2 -p 0 3 2"),
          "createNode transform -n coil; createNode ymMavoCoilNode -n coilShape -p coil; "
          "ymMavoCoil -ccc coilCurve coilShape"}},
        {"ymPelt", Scene::Fur, {"ymMavoPelt -create -name pelt head"}},
        {"ymVertCopy", Scene::Fur, {"OTHER HEAD", "ymVertCopy -bind head other"}},
        {"ymBraidDeformer",
         Scene::Braid,
         {curveSteps("g0", "-p 0 0.5 0 -p 2 0.8 0 -p 4 0.5 0"),
          "createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer; "
          "ymMavoConnectBraidDeformer -rebind deformerShape c0 g0"}},
        {"ymBraidLayout", Scene::Braid, {layout}},
        {"ymBraidController", Scene::Braid, {layout}},
        {"ymBraidGenerator", Scene::Braid, {layout}},
    };
    return all;
}
const Wiring* wiringOf(const std::string& type) {
    for (const Wiring& w : wirings())
        if (type == w.type) return &w;
    return nullptr;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// What a message says when a command or a compute let out what it must not: an exception past the command's
// own handler, or an allocation that failed.
bool escapedFault(const std::string& message) {
    return message.find("an exception left the command") != std::string::npos ||
           message.find("bad_alloc") != std::string::npos;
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

    // A new scene holding the subject's node, named as the subject says (or, with no name, the first node of
    // its type, which `node()` then names), wired as a user wires it, and the front camera.
    bool makeScene(const Subject& subject, std::string& error) {
        m_node = subject.node;
        memoryInfoEverywhere(nullptr);
        mayasim::clearMessages();
        arnoldsim::clearMessages();
        if (!mel("file -f -new", false)) {
            error = "file -new: " + lastErrors();
            return false;
        }
        MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str()));
        if (!makeFrontView()) {
            error = "the camera";
            return false;
        }
        bool made = true;
        switch (subject.scene) {
            case Scene::Alone:
                made = !createAlone(subject.type).empty();
                break;
            case Scene::Existing:
                break;
            case Scene::Fur:
                made = makeFur("furShape");
                break;
            case Scene::Braid:
                made = makeBraids();
                break;
        }
        if (made && (subject.scene == Scene::Fur || subject.scene == Scene::Braid))
            if (const Wiring* w = wiringOf(subject.type)) made = wire(*w, error);
        if (made && m_node.empty()) {
            const std::vector<std::string> existing = studio::nodesOfType(subject.type);
            if (!existing.empty()) m_node = existing[0];
        }
        if (!made || nodeNamed(m_node).isNull()) {
            error = "the scene: " + lastErrors();
            return false;
        }
        mayasim::flushUndo();
        mayasim::clearMessages();
        return true;
    }

    const std::string& node() const { return m_node; }

    // The wiring's lines on the scene made so far; a line that fails names itself.
    bool wire(const Wiring& w, std::string& error) {
        for (std::string step : w.steps) {
            if (step == "STROKE") {
                using studio::FrontView;
                const short x0 = FrontView::pixelX(-0.3), x1 = FrontView::pixelX(0.3);
                const short y0 = FrontView::pixelY(0.6), y1 = FrontView::pixelY(0.8);
                mayasim::Image image;
                mayasim::renderView(0, image);
                if (!mayasim::movePointer({1, 1}) ||
                    !mayasim::stroke({{x0, y0}, {short((x0 + x1) / 2), short((y0 + y1) / 2)}, {x1, y1}})) {
                    error = "the marquee: " + lastErrors();
                    return false;
                }
                continue;
            }
            if (step == "STROKE WHOLE") {
                const short last = short(studio::FrontView::kPixels - 2);
                mayasim::Image image;
                mayasim::renderView(0, image);
                if (!mayasim::movePointer({1, 1}) || !mayasim::stroke({{1, 1}, {100, 100}, {last, last}})) {
                    error = "the marquee over the whole view: " + lastErrors();
                    return false;
                }
                continue;
            }
            if (step == "SELECTED PAST ONE DISPATCH") {
                if (!selectedPastOneDispatch(error)) return false;
                continue;
            }
            if (step.rfind("MEMAVAILABLE ", 0) == 0) {
                // The modules keep the name until the next scene's start sets the kernel's again: it lives as
                // long as the process.
                static std::string memoryInfo;
                memoryInfo = m_files.file("meminfo");
                std::ofstream(memoryInfo) << "MemTotal:       " << step.substr(13)
                                          << " kB\nMemAvailable:   " << step.substr(13) << " kB\n";
                memoryInfoEverywhere(memoryInfo.c_str());
                continue;
            }
            if (step.rfind("TRY ", 0) == 0) {
                const std::size_t errorsBefore = mayasim::messageTexts(mayasim::MessageKind::Error).size();
                step.erase(0, 4);
                replaceAll(step, "FUR", m_furTransform);
                const bool done = bool(mayasim::executeMel(step, true));
                if (const std::string failure = commandFailure(step, done, errorsBefore); !failure.empty()) {
                    error = failure;
                    return false;
                }
                continue;
            }
            if (step == "PRESS") {
                using studio::FrontView;
                const short x = FrontView::pixelX(0.0), y = FrontView::pixelY(0.7);
                mayasim::Image image;
                mayasim::renderView(0, image);
                if (!mayasim::movePointer({1, 1}) || !mayasim::stroke({{x, y}, {x, y}}) ||
                    !mayasim::completeAction()) {
                    error = "the press: " + lastErrors();
                    return false;
                }
                continue;
            }
            if (step.rfind("SAY ", 0) == 0) {
                MGlobal::displayWarning(MString(step.substr(4).c_str()));
                continue;
            }
            if (step == "OTHER HEAD") {
                MFnDependencyNode(studio::makeHead(4, 8)).setName("other");
                continue;
            }
            if (step == "NAN MESH") {
                // The sweep's own check of its verdict: a mesh of the scene with a NaN point.
                MFnDependencyNode(studio::makeHead(2, 4)).setName("nanMesh");
                const MDagPath shape = shapePath("nanMesh");
                if (!shape.isValid()) {
                    error = "the NaN mesh";
                    return false;
                }
                MFnDependencyNode(shape.node()).setName("nanMeshShape");
                if (!MFnMesh(shape).setPoint(0, MPoint(NAN, 0.0, 0.0))) {
                    error = "the NaN point";
                    return false;
                }
                continue;
            }
            if (step == "SECOND FUR") {
                MFnDependencyNode(studio::makeHead(4, 8)).setName("other");
                MCommandResult r;
                MStringArray made;
                if (!mayasim::executeMel("select -r other; ymMavoCreate -cm -dns 40 other", r, true) ||
                    !r.getResult(made) || made.length() != 1 || !shapePath(made[0].asChar()).isValid()) {
                    error = "the second fur: " + lastErrors();
                    return false;
                }
                MFnDependencyNode(shapePath(made[0].asChar()).node()).setName("fur2Shape");
                continue;
            }
            replaceAll(step, "FUR", m_furTransform);
            if (step.find("CTX") != std::string::npos) {
                if (step.find("setToolTo CTX") != std::string::npos) ++m_contexts;
                replaceAll(step, "CTX", "sweepContext" + std::to_string(m_contexts));
            }
            if (step.find("PROTOTYPES") != std::string::npos)
                replaceAll(step, "PROTOTYPES", mavotest::writeDebrisPrototypeFolder(m_files.file("debris")));
            if (step.find("FIELD") != std::string::npos) {
                const std::vector<std::string> fields = studio::nodesOfType("ymMavoFieldNode");
                replaceAll(step, "FIELD", fields.empty() ? std::string("(no field node)") : fields[0]);
            }
            if (!mel(step, true)) {
                error = step + ": " + lastErrors();
                return false;
            }
        }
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
            const Outcome o = set(nodeOf(a), a.attribute, a.value);
            if (o.result == "FAIL" || o.result == "refused" || all.result == "accepted")
                all = {o.result, (setting.assignments.size() > 1 ? a.attribute.name + ": " : "") + o.detail};
            if (o.result == "FAIL" || o.result == "refused") break;
        }
        return all;
    }
    // A combination's value without a node is the subject's, named as the scene named it.
    std::string nodeOf(const Assignment& a) const { return a.node.empty() ? m_node : a.node; }
    Outcome set(const std::string& node, const Attribute& a, const Value& v) {
        const std::string plugName = node + "." + a.name;
        if (v.nan) {
            MPlug plug;
            MSelectionList list;
            if (!list.add(MString(plugName.c_str())) || !list.getPlug(0, plug))
                return {"FAIL", "no plug " + plugName};
            const MStatus s = a.kind == Kind::Float ? plug.setFloat(NAN) : plug.setDouble(NAN);
            // The API's status is the script's refusal; what the plug holds must then be what it held.
            if (!s) {
                const double kept = a.kind == Kind::Float ? double(plug.asFloat()) : plug.asDouble();
                if (std::isnan(kept)) return {"FAIL", "MPlug refused NaN and holds it: " + lastErrors()};
                return {"refused", "MPlug::setDouble: " + std::string(s.errorString().asChar())};
            }
        } else if (!mel("setAttr " + plugName + " " + v.text)) {
            // A refusal says what it refused: the attribute, by its name, or the value.
            const std::string errors = lastErrors();
            if (escapedFault(errors)) return {"FAIL", "setAttr: " + errors};
            if (!namesRefused(errors, a.name, v.text))
                return {"FAIL",
                        "setAttr failed without naming " + plugName + " or " + v.text + ": " + errors};
            return {"refused", errors};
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

    // Every output of the subject's scene after the setting; empty when each held, else the first failure.
    std::string pull(const Subject& subject, const Setting& setting) {
        std::string failure;
        const auto stage = [&](const std::string& name, auto&& body) {
            if (!failure.empty()) return;
            try {
                body();
            } catch (const std::bad_alloc&) {
                failure = "out of memory (std::bad_alloc) out of " + name;
            } catch (const std::exception& e) {
                failure = "exception out of " + name + ": " + e.what();
            } catch (...) {
                failure = "exception out of " + name;
            }
        };
        // A command of the scene's kind, its status checked: a failure must say why in an error, and nothing
        // may escape it.
        const auto command = [&](const std::string& name, const std::string& text) {
            stage(name, [&] {
                const std::size_t errorsBefore = mayasim::messageTexts(mayasim::MessageKind::Error).size();
                const bool done = bool(mayasim::executeMel(text, false));
                failure = commandFailure(name, done, errorsBefore);
            });
        };
        // The node set, and the node the renderer and the exports take the scene's strands from (a braid
        // curve's, debris' or wind's attributes reach the render through the braid core node).
        const std::string renderable = subject.scene == Scene::Fur     ? "furShape"
                                       : subject.scene == Scene::Braid ? "braidShape"
                                                                       : "";
        // Each array output pulled whole first, then its elements, as a getAttr of the array or a connection
        // of the whole array reads it; then, the value set again so that what it reaches is dirty again, each
        // of those elements pulled alone, as a connection of the element reads it: both must hold the same.
        // A combination is not made again: it is there for a bound, whose scenes are the costliest to make,
        // and one evaluation's bound is shared in the order its braids are made.
        ElementValues whole;
        ElementValues* compared = setting.assignments.size() == 1 ? &whole : nullptr;
        stage("compute", [&] { failure = computeOutputs(nodeNamed(m_node), compared); });
        if (!renderable.empty() && renderable != m_node)
            stage("compute", [&] { failure = computeOutputs(nodeNamed(renderable), compared); });
        if (compared != nullptr) {
            stage("the setting made again", [&] { failure = setAgain(setting); });
            stage("the output elements pulled alone", [&] { failure = sameAlone(whole); });
        }
        if (subject.scene == Scene::Fur)
            stage("the fur node's growth", [&] { failure = furPointsFinite(renderable); });
        stage("the viewport draw", [&] {
            mayasim::Image image;
            mayasim::renderView(0, image);
        });
        // What a renderer takes: the scene's strands, and the node itself where it has a translator.
        // Each once: the swept node is often the renderable one itself.
        std::vector<std::string> rendered{renderable};
        if (m_node != renderable) rendered.push_back(m_node);
        for (const std::string& name : rendered) {
            MDagPath path;
            if (name.empty() || !MDagPath::getAPathTo(nodeNamed(name), path)) continue;
            stage("the MtoA render export of " + name, [&] { failure = arnoldExport(path, false); });
            stage("the MtoA file export of " + name + " and the render procedural",
                  [&] { failure = arnoldExport(path, true); });
        }
        MDagPath path;
        MDagPath::getAPathTo(nodeNamed(renderable), path);
        if (subject.scene == Scene::Fur) {
            const std::string usd = m_files.file("fur.usda"), abc = m_files.file("fur.abc");
            std::remove(usd.c_str());
            std::remove(abc.c_str());
            command("the maya-usd export",
                    "mayaUSDExport -file \"" + usd + "\" -frameRange 1 1 -chaser mavo");
            stage("the maya-usd export's file", [&] { failure = readBackUsd(usd); });
            command("ymMavoExport", "select -r " + m_furTransform + "; ymMavoExport -f \"" + abc + "\"");
            stage("ymMavoExport's file", [&] { failure = readBackAlembic(abc); });
            stage("the RenderMan RIB export and the render procedural", [&] { failure = ribExport(path); });
            command("ymMavoCurves", "ymMavoCurves -ccc 20 " + m_furTransform);
            stage("ymMavoCurves' curves", [&] { failure = curvesFinite(); });
        } else if (subject.scene == Scene::Braid) {
            const std::string usd = m_files.file("braid.usda"), abc = m_files.file("fibers.abc");
            std::remove(usd.c_str());
            std::remove(abc.c_str());
            command("the maya-usd export",
                    "mayaUSDExport -file \"" + usd + "\" -frameRange 1 1 -chaser trelix");
            stage("the maya-usd export's file", [&] { failure = readBackUsd(usd); });
            command("ymMavoBraidFibersExport", "ymMavoBraidFibersExport -file \"" + abc + "\" braidShape");
            stage("ymMavoBraidFibersExport's file", [&] { failure = readBackAlembic(abc); });
            command("ymMavoExportBakedBraidDebris", "ymMavoExportBakedBraidDebris braidShape");
            command("ymMavoExportBraidMeshes", "ymMavoExportBraidMeshes braidShape");
            command("ymMavoExportBraidCurves", "ymMavoExportBraidCurves braidShape");
            command("ymMavoExportBraidFlyAwayGuides", "ymMavoExportBraidFlyAwayGuides braidShape");
            stage("the exported meshes", [&] { failure = bakedMeshesFinite(); });
            stage("the exported curves", [&] { failure = curvesFinite(); });
        }
        // Whatever a pull said along the way.
        stage("the messages", [&] {
            for (const auto kind : {mayasim::MessageKind::Error, mayasim::MessageKind::Warning})
                for (const std::string& t : mayasim::messageTexts(kind))
                    if (failure.empty() && escapedFault(t)) failure = "said: " + oneLine(t);
        });
        return failure;
    }

    // A command's status as the sweep reads it: empty when it held, else why not. A failure must leave an
    // error of its own saying why (one after the first `errorsBefore`); what escaped a command is looked for
    // in every message once the pulls are done.
    static std::string commandFailure(const std::string& name, bool done, std::size_t errorsBefore) {
        const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        for (std::size_t i = errorsBefore; i < errors.size(); ++i)
            if (escapedFault(errors[i])) return name + ": " + oneLine(errors[i]);
        if (!done && errors.size() <= errorsBefore) return name + " failed without an error";
        return std::string();
    }

private:
    // Whether the fur's strands pass what one compute dispatch of the context searches (its work-group count
    // of 32 strands each), and the scene's strand-select node holds more strands than that, each one of the
    // fur's: strands past the first dispatch were found.
    static bool selectedPastOneDispatch(std::string& error) {
        GLint groups = 0;
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
        const std::uint64_t oneDispatch = std::uint64_t(groups > 0 ? groups : 0) * 32;
        const YMavoFur* fur = mainjob::nodeGroom(nodeNamed("furShape"));
        const std::uint64_t strands = fur ? fur->numStrands() : 0;
        if (oneDispatch == 0 || strands <= oneDispatch) {
            error = "the groom's " + std::to_string(strands) + " strands do not pass one dispatch's " +
                    std::to_string(oneDispatch);
            return false;
        }
        const std::vector<std::string> nodes = studio::nodesOfType("ymMavoStrandSelectNode");
        if (nodes.size() != 1) {
            error = "the stroke left " + std::to_string(nodes.size()) +
                    " strand-select nodes (one holds what it selected): " + lastErrors();
            return false;
        }
        const MObject data =
            MFnDependencyNode(nodeNamed(nodes[0])).findPlug("selectedStrands", true).asMObject();
        const MIntArray selected = data.isNull() ? MIntArray() : MFnIntArrayData(data).array();
        for (unsigned i = 0; i < selected.length(); ++i)
            if (selected[i] < 0 || std::uint64_t(selected[i]) >= strands) {
                error = "the stroke selected strand " + std::to_string(selected[i]) + " of " +
                        std::to_string(strands);
                return false;
            }
        if (selected.length() > oneDispatch) return true;
        error = "the stroke selected " + std::to_string(selected.length()) + " of " +
                std::to_string(strands) + " strands, not more than one dispatch's " +
                std::to_string(oneDispatch) + ": " + lastErrors();
        return false;
    }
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

    // What each element of an array output held, by plug name, in the order read.
    using ElementValues = std::vector<std::pair<std::string, std::string>>;

    // Each output attribute (readable, not written by the user) pulled as a value or data: every element of
    // an array output (and a few past the last, as a reader asking for the next braid does) and every child
    // of a compound one. What each element within its array's count holds goes into `elements`.
    static std::string computeOutputs(const MObject& node, ElementValues* elements) {
        MFnDependencyNode fn(node);
        for (unsigned i = 0; i < fn.attributeCount(); ++i) {
            MFnAttribute attr(fn.attribute(i));
            if (!attr.isReadable() || (attr.isWritable() && attr.isStorable())) continue;
            if (!attr.parent().isNull()) continue;
            const std::string failure = pullPlug(MPlug(node, fn.attribute(i)), elements, false);
            if (!failure.empty()) return failure;
        }
        return std::string();
    }
    static std::string pullPlug(MPlug plug, ElementValues* elements, bool inArray) {
        const MObject attribute = plug.attribute();
        if (plug.isArray()) {
            const unsigned count = plug.evaluateNumElements();
            for (unsigned e = 0; e < count + kElementsPast; ++e) {
                const std::string failure =
                    pullPlug(plug.elementByLogicalIndex(e),
                             e < std::min(count, kComparedElements) ? elements : nullptr, true);
                if (!failure.empty()) return failure;
            }
            return std::string();
        }
        if (plug.isCompound()) {
            for (unsigned c = 0; c < plug.numChildren(); ++c) {
                const std::string failure = pullPlug(plug.child(c), elements, inArray);
                if (!failure.empty()) return failure;
            }
            return std::string();
        }
        std::string failure;
        const std::string value = pulledValue(plug, failure);
        if (inArray && elements != nullptr) elements->emplace_back(plug.name().asChar(), value);
        return failure;
    }
    // A leaf plug pulled: its value as text (no data and empty geometry alike "none"), and a failure where
    // its geometry is not finite.
    static std::string pulledValue(MPlug plug, std::string& failure) {
        const MObject attribute = plug.attribute();
        std::ostringstream text;
        text.precision(17);
        if (attribute.hasFn(MFn::kTypedAttribute) || attribute.hasFn(MFn::kGenericAttribute)) {
            const MObject data = plug.asMObject();
            MPointArray points;
            if (!data.isNull() && data.hasFn(MFn::kMeshData)) {
                if (!meshFinite(data)) failure = std::string("non-finite points in ") + plug.name().asChar();
                MFnMesh(data).getPoints(points);
                text << "mesh of " << MFnMesh(data).numPolygons() << " faces, ";
            } else if (!data.isNull() && data.hasFn(MFn::kNurbsCurveData)) {
                if (!curveFinite(data)) failure = std::string("non-finite CVs in ") + plug.name().asChar();
                MFnNurbsCurve(data).getCVs(points);
                text << "curve, ";
            } else {
                return data.isNull() ? "none" : std::string("data ") + data.apiTypeStr();
            }
            if (points.length() == 0) return "none";
            MPoint sum;
            for (unsigned i = 0; i < points.length(); ++i) sum += MVector(points[i]);
            text << points.length() << " points summing to (" << sum.x << ", " << sum.y << ", " << sum.z
                 << ")";
        } else if (attribute.hasFn(MFn::kNumericAttribute) || attribute.hasFn(MFn::kUnitAttribute)) {
            text << plug.asDouble();
        }
        return text.str();
    }
    // The setting's plugs set to what they hold, which dirties what they reach as the setting did.
    std::string setAgain(const Setting& setting) const {
        for (const Assignment& a : setting.assignments) {
            const std::string name = nodeOf(a) + "." + a.attribute.name;
            MSelectionList list;
            MPlug plug;
            if (!list.add(MString(name.c_str())) || !list.getPlug(0, plug)) return "no plug " + name;
            const bool integer = a.attribute.kind == Kind::Integer || a.attribute.kind == Kind::Enum;
            const MStatus s = integer ? plug.setInt64(plug.asInt64()) : plug.setDouble(plug.asDouble());
            if (!s) return name + " could not be set again to what it holds: " + s.errorString().asChar();
        }
        return std::string();
    }
    // Each element the whole pulls read, pulled alone on the scene made dirty again: a value that differs is
    // an output whose whole pull leaves its elements other than their own pulls make them.
    static std::string sameAlone(const ElementValues& whole) {
        for (const auto& [name, value] : whole) {
            MSelectionList list;
            MPlug plug;
            if (!list.add(MString(name.c_str())) || !list.getPlug(0, plug)) return "no plug " + name;
            std::string failure;
            const std::string alone = pulledValue(plug, failure);
            if (!failure.empty()) return failure;
            if (alone != value)
                return name + " holds " + value + " after its array was pulled whole, " + alone +
                       " when pulled alone";
        }
        return std::string();
    }
    static constexpr unsigned kElementsPast = 2;
    // The elements of an array whose whole pull is compared with their own: the first ones, where a whole
    // pull that writes nothing shows (a braid of a million fibers has thousands of fly-away guides).
    static constexpr unsigned kComparedElements = 64;
    static bool curveFinite(const MObject& data) {
        MPointArray points;
        MFnNurbsCurve(data).getCVs(points);
        for (unsigned i = 0; i < points.length(); ++i)
            if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
                return false;
        return true;
    }
    // Every curve of the scene, the exported ones among them, with finite CVs.
    static std::string curvesFinite() {
        for (MItDependencyNodes it(MFn::kNurbsCurve); !it.isDone(); it.next()) {
            MPointArray points;
            MFnNurbsCurve(it.thisNode()).getCVs(points);
            for (unsigned i = 0; i < points.length(); ++i)
                if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
                    return std::string("non-finite CV in ") +
                           MFnDependencyNode(it.thisNode()).name().asChar();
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
                if (failure.empty() && file && AiNodeIs(exported, AtString("MavoArnoldProcedural")))
                    failure = readBackArchive(AiNodeGetStr(exported, AtString("args")).c_str());
                // The braid core node: its procedural's arguments, or the curves of fibers it renders.
                const bool braid = MFnDependencyNode(path.node()).typeName() == "ymBraidCore";
                if (failure.empty() && braid)
                    failure = AiNodeIs(exported, AtString("TrelixArnoldProcedural"))
                                  ? readBackBraidArguments(exported)
                                  : readBackBraidCurves(exported);
                if (failure.empty())
                    for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 2))
                        for (const AtNode* n : e.nodes) {
                            if (failure.empty()) failure = pointsFinite(n);
                            if (failure.empty() && braid) failure = readBackBraidCurves(n);
                        }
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
        if (const std::string faults = readBackRib(rib); !faults.empty()) return faults;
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
    std::unique_ptr<mayasim::Session> m_session;
    mavotest::TempDir m_files;
    std::string m_furTransform;
    std::string m_node;
    int m_contexts = 0;
};
// ---- Enumeration, in a child as well: the parent starts no session, so it forks without threads. ----

// The name of the attribute an attribute belongs to at the top of its node.
std::string topName(MObject object) {
    while (!MFnAttribute(object).parent().isNull()) object = MFnAttribute(object).parent();
    return MFnAttribute(object).name().asChar();
}

bool numericAttribute(const MObject& object, Attribute& out) {
    MFnAttribute fn(object);
    out.name = fn.name().asChar();
    if (!fn.isWritable()) return false;
    // A multi attribute is set at its first element, as a script sets a ramp's first key or a list's first
    // entry: a number array by its element, a compound array's (a ramp key's position, value and
    // interpolation) each child within the element. Children of number compounds are set by name.
    if (fn.isArray()) {
        if (object.hasFn(MFn::kCompoundAttribute)) return false;
        out.name += "[0]";
    }
    const MObject parent = fn.parent();
    if (!parent.isNull()) {
        MFnAttribute p(parent);
        if (p.isArray() && !p.parent().isNull()) return false;  // deeper than one level of elements
        if (p.isArray()) out.name = std::string(p.name().asChar()) + "[0]." + out.name;
        if (fn.isArray()) return false;  // arrays within compounds
    }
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
        else if (const Wiring* w = wiringOf(type))
            subjects.push_back({type, w->base, "", false});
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
    for (Subject& s : subjects) {
        if (!session.makeScene(s, error)) {
            if (s.node.empty()) s.node = "(none)";
            writeLine(fd, "S " + s.type + " " + std::to_string(int(s.scene)) + " " + s.node + " " +
                              std::to_string(int(s.dynamicOnly)) + " " + oneLine("not made: " + error));
            continue;
        }
        s.node = session.node();
        writeLine(fd, "S " + s.type + " " + std::to_string(int(s.scene)) + " " + s.node + " " +
                          std::to_string(int(s.dynamicOnly)));
        MFnDependencyNode fn(nodeNamed(s.node));
        for (unsigned i = 0; i < fn.attributeCount(); ++i) {
            const MObject object = fn.attribute(i);
            if (s.dynamicOnly ? !MFnAttribute(object).isDynamic() : hostOwn.count(topName(object))) continue;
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
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double cpuBefore = double(before.ru_utime.tv_sec + before.ru_stime.tv_sec) +
                                 1e-6 * double(before.ru_utime.tv_usec + before.ru_stime.tv_usec);
        Outcome o;
        if (!session.makeScene(subject, error)) {
            o = {"FAIL", "the scene: " + error};
        } else {
            try {
                if (!settings[k].prelude.empty() &&
                    !session.wire(Wiring{"", subject.scene, settings[k].prelude}, error))
                    o = {"FAIL", "the scene: " + error};
                else
                    o = session.set(settings[k]);
            } catch (const std::bad_alloc&) {
                o = {"FAIL", "out of memory (std::bad_alloc) out of setAttr"};
            } catch (const std::exception& e) {
                o = {"FAIL", std::string("exception out of setAttr: ") + e.what()};
            }
            // A refused value leaves the scene as it was made, which the other values pull already.
            if (o.result != "FAIL" && o.result != "refused") {
                const std::string failure = session.pull(subject, settings[k]);
                if (!failure.empty()) o = {"FAIL", failure};
            }
            if (o.result != "FAIL") {
                const std::string said = saidText();
                o = sweep::withExpectation(o, settings[k].expect, said);
                if (o.result != "FAIL" && !warnings().empty())
                    o.detail += (o.detail.empty() ? "" : "; ") + std::string("warned: ") + warnings();
            }
        }
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        const double cpu = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           1e-6 * double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) - cpuBefore;
        char cpuText[32];
        std::snprintf(cpuText, sizeof cpuText, "%.2f", cpu);
        writeLine(fd, "R " + std::to_string(k) + " " + o.result + "\t" + oneLine(o.detail) + "\t" + cpuText);
    }
}

}  // namespace sweep
