// The helper library's vertex-copy and pelt registrations as ymMavo's load and unload reach them:
// what is registered, the reference count shared by plug-ins, a failed first initialisation that
// takes back what it registered, the paint set-up and the stack limit.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string kModule = MAVO_MODULE_DIR;

using RegisterFn = MStatus (*)(MObject, MFnPlugin&);

// The exported registration functions of the helper library the plug-in loaded, by their C++
// names, so that the test also holds the exported signatures.
struct Helpers {
    void* lib = nullptr;
    RegisterFn init = nullptr;
    RegisterFn uninit = nullptr;
    RegisterFn initPelt = nullptr;
    RegisterFn uninitPelt = nullptr;
    void (*raiseStack)() = nullptr;

    Helpers() {
        lib = dlopen("libymHelpers.so", RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return;
        init = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z25initializePlugin_vertcopyN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
        uninit = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z27uninitializePlugin_vertcopyN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
        initPelt = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z21initializePlugin_peltN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
        uninitPelt = reinterpret_cast<RegisterFn>(
            dlsym(lib, "_Z23uninitializePlugin_peltN8Autodesk4Maya16OpenMaya202200007MObjectERNS1_9MFnPluginE"));
        raiseStack = reinterpret_cast<void (*)()>(dlsym(lib, "_ZN10ymVertCopy15raiseStackLimitEv"));
    }
    ~Helpers() {
        if (lib) dlclose(lib);
    }
};

bool hasCommand(const std::string& name) {
    const std::vector<std::string> names = mayasim::commandNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool vertCopyRegistered() {
    return hasCommand("ymVertCopy") && hasCommand("ymvertcopy") && MFnPlugin::isNodeRegistered("ymVertCopy");
}

bool vertCopyGone() {
    return !hasCommand("ymVertCopy") && !hasCommand("ymvertcopy") && !MFnPlugin::isNodeRegistered("ymVertCopy");
}

bool hasPeltOverride() {
    for (const mayasim::DrawOverride& d : mayasim::drawOverrides())
        if (d.classification == "drawdb/geometry/ymPeltNode" && d.registrant == "ymMavoPeltDrawOverrides") return true;
    return false;
}

bool peltRegistered() {
    return hasCommand("ymMavoPelt") && MFnPlugin::isNodeRegistered("ymPelt") && hasPeltOverride();
}

bool peltGone() { return !hasCommand("ymMavoPelt") && !MFnPlugin::isNodeRegistered("ymPelt") && !hasPeltOverride(); }

class VertCopyRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
        ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    }
    void TearDown() override {
        m_session.resetScene();
        const std::vector<std::string> loaded = mayasim::loadedPlugins();
        if (std::find(loaded.begin(), loaded.end(), "ymMavo") != loaded.end()) {
            EXPECT_TRUE(mayasim::unloadPlugin("ymMavo"));
        }
    }
    mayasim::Session m_session;
};

TEST_F(VertCopyRegistration, TheLoadRegistersCommandsNodeAndPaintableMapsAndTheUnloadTakesThemDown) {
    EXPECT_TRUE(vertCopyRegistered());
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("createNode ymVertCopy", r));
    MObject node = mayasim::findNode("ymVertCopy1");
    ASSERT_FALSE(node.isNull());
    EXPECT_EQ(MFnDependencyNode(node).typeId().id(), 0x101A40u);
    EXPECT_FALSE(node.hasFn(MFn::kDagNode));

    for (const char* type : {"mesh", "nurbsSurface"}) {
        for (const char* attr : {"ymVertCopySrc", "ymVertCopyDrv"}) {
            MCommandResult q;
            ASSERT_TRUE(mayasim::executeMel(std::string("makePaintable -q ") + type + " " + attr, q));
            MIntArray known;
            ASSERT_TRUE(q.getResult(known));
            ASSERT_EQ(known.length(), 1u);
            EXPECT_NE(known[0], 0) << type << "." << attr;
            MCommandResult t;
            ASSERT_TRUE(mayasim::executeMel(std::string("makePaintable -q -at ") + type + " " + attr, t));
            MString kind;
            t.getResult(kind);
            EXPECT_EQ(std::string(kind.asChar()), "doubleArray");
        }
    }
    // The host keeps the plug-in while a node of its types exists (also in the undo queue).
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(vertCopyGone());
}

TEST_F(VertCopyRegistration, ThePaintSetUpReachesTheHostAsOneBlockWithDisplayAndUndoOff) {
    // The text as documented: a block of four groups, each a query of one node type's attribute
    // and the registration when it is not paintable yet.
    std::string want = "{\n";
    for (const auto& [var, type, attr] : {std::tuple{"ns", "nurbsSurface", "ymVertCopySrc"},
                                          std::tuple{"nd", "nurbsSurface", "ymVertCopyDrv"},
                                          std::tuple{"ms", "mesh", "ymVertCopySrc"},
                                          std::tuple{"md", "mesh", "ymVertCopyDrv"}}) {
        const std::string v(var), t(type), a(attr);
        want += "  int $" + v + "[1] = makePaintable(\"-q\",\"" + t + "\",\"" + a + "\");\n";
        want += "  if (!$" + v + "[0])\n";
        want += "    makePaintable(\"-at\",\"doubleArray\",\"" + t + "\",\"" + a + "\");\n";
    }
    want += "}\n";

    // The first initialisation runs it; a second user's does not.
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    mayasim::recordScripts(true);
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    Helpers h;
    ASSERT_NE(h.init, nullptr);
    MObject pluginObject = MFnPlugin::findPlugin("ymMavo");
    MFnPlugin plugin(pluginObject);
    EXPECT_TRUE(h.init(pluginObject, plugin));
    EXPECT_TRUE(h.uninit(pluginObject, plugin));
    mayasim::recordScripts(false);
    std::vector<mayasim::ScriptRun> setUps;
    for (const mayasim::ScriptRun& r : mayasim::recordedScripts())
        if (r.text.find("makePaintable") != std::string::npos) setUps.push_back(r);
    ASSERT_EQ(setUps.size(), 1u);
    EXPECT_EQ(setUps[0].text, want);
    EXPECT_FALSE(setUps[0].display);
    EXPECT_FALSE(setUps[0].undo);
    // Run again with the attributes paintable, it changes nothing.
    MCommandResult before;
    ASSERT_TRUE(mayasim::executeMel("makePaintable -q -at mesh ymVertCopyDrv", before));
    ASSERT_TRUE(mayasim::executeMel(want, false));
    MCommandResult after;
    ASSERT_TRUE(mayasim::executeMel("makePaintable -q -at mesh ymVertCopyDrv", after));
    MString a, b;
    before.getResult(b);
    after.getResult(a);
    EXPECT_EQ(std::string(a.asChar()), "doubleArray");
    EXPECT_EQ(std::string(a.asChar()), std::string(b.asChar()));
}

TEST_F(VertCopyRegistration, CallsAreCountedAndAFailedFirstInitialisationTakesBackWhatItRegistered) {
    Helpers h;
    ASSERT_NE(h.init, nullptr);
    ASSERT_NE(h.uninit, nullptr);
    MObject pluginObject = MFnPlugin::findPlugin("ymMavo");
    MFnPlugin plugin(pluginObject);

    // A second user: one initialisation and one uninitialisation later everything is still there.
    EXPECT_TRUE(h.init(pluginObject, plugin));
    EXPECT_TRUE(h.uninit(pluginObject, plugin));
    EXPECT_TRUE(vertCopyRegistered());
    // The last user takes it down.
    EXPECT_TRUE(h.uninit(pluginObject, plugin));
    EXPECT_TRUE(vertCopyGone());

    // When the second command name is taken, nothing of the pair stays registered and the call does
    // not count: the next initialisation registers again.
    ASSERT_TRUE(mayasim::registerCommand("ymvertcopy", +[]() -> void* { return nullptr; }));
    EXPECT_FALSE(h.init(pluginObject, plugin));
    EXPECT_FALSE(hasCommand("ymVertCopy"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymVertCopy"));
    ASSERT_TRUE(mayasim::deregisterCommand("ymvertcopy"));
    EXPECT_TRUE(h.init(pluginObject, plugin));
    EXPECT_TRUE(vertCopyRegistered());

    // ymMavo's unload is then the last user again.
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(vertCopyGone());
}

TEST_F(VertCopyRegistration, TheStackLimitIsRaisedTo64MiBOrTheHardLimitInAForkedChild) {
    Helpers h;
    ASSERT_NE(h.raiseStack, nullptr);
    const rlim_t MiB = 1024 * 1024;
    const struct {
        rlim_t soft, hard, expected;
    } cases[] = {
        {8 * MiB, RLIM_INFINITY, 64 * MiB},
        {8 * MiB, 32 * MiB, 32 * MiB},
        {128 * MiB, RLIM_INFINITY, 128 * MiB},
        {RLIM_INFINITY, RLIM_INFINITY, RLIM_INFINITY},
    };
    struct rlimit mine;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &mine), 0);
    for (const auto& c : cases) {
        // Each row runs in a child given exactly the row's limits. Raising a hard limit needs
        // privileges (CAP_SYS_RESOURCE); a child that cannot set its row's limits fails the row,
        // saying so, rather than letting it pass unrun.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            struct rlimit rl = {c.soft, c.hard};
            if (setrlimit(RLIMIT_STACK, &rl) != 0) _exit(2);
            h.raiseStack();
            struct rlimit after;
            if (getrlimit(RLIMIT_STACK, &after) != 0) _exit(3);
            _exit(after.rlim_cur == c.expected && after.rlim_max == c.hard ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        const auto limit = [](rlim_t v) { return v == RLIM_INFINITY ? std::string("unlimited") : std::to_string(v); };
        if (WEXITSTATUS(status) == 2) {
            ADD_FAILURE() << "the row soft " << limit(c.soft) << " hard " << limit(c.hard)
                          << " could not be set up: this process's hard stack limit is " << limit(mine.rlim_max)
                          << " and it may not raise it";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "soft " << limit(c.soft) << " hard " << limit(c.hard);
        }
    }
}

using PeltRegistration = VertCopyRegistration;

TEST_F(PeltRegistration, TheLoadRegistersCommandLocatorAndOverrideAndTheUnloadTakesThemDown) {
    EXPECT_TRUE(peltRegistered());
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("createNode ymPelt", r));
    MObject node = mayasim::findNode("ymPelt1");
    ASSERT_FALSE(node.isNull());
    EXPECT_EQ(MFnDependencyNode(node).typeId().id(), 0x101A71u);
    EXPECT_EQ(node.apiType(), MFn::kPluginLocatorNode);
    // The override belongs to the plug-in that registered it.
    bool ours = false;
    for (const mayasim::DrawOverride& d : mayasim::drawOverrides())
        ours = ours || (d.classification == "drawdb/geometry/ymPeltNode" && d.plugin == "ymMavo");
    EXPECT_TRUE(ours);
    // The node type carries the classification its override is found by; the vertex-copy node
    // has none.
    for (const auto& [type, want] : {std::pair{"ymPelt", "drawdb/geometry/ymPeltNode"}, std::pair{"ymVertCopy", ""}}) {
        MCommandResult c;
        ASSERT_TRUE(mayasim::executeMel(std::string("getClassification ") + type, c)) << type;
        MStringArray classes;
        ASSERT_TRUE(c.getResult(classes)) << type;
        ASSERT_EQ(classes.length(), 1u) << type;
        EXPECT_EQ(std::string(classes[0].asChar()), want) << type;
    }
    m_session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(peltGone());
}

TEST_F(PeltRegistration, CallsAreCountedAndAFailedFirstInitialisationLeavesNothingHalfRegistered) {
    Helpers h;
    ASSERT_NE(h.initPelt, nullptr);
    ASSERT_NE(h.uninitPelt, nullptr);
    MObject pluginObject = MFnPlugin::findPlugin("ymMavo");
    MFnPlugin plugin(pluginObject);

    // A second user: one initialisation and one uninitialisation later everything is still there.
    EXPECT_TRUE(h.initPelt(pluginObject, plugin));
    EXPECT_TRUE(h.uninitPelt(pluginObject, plugin));
    EXPECT_TRUE(peltRegistered());
    // The last user takes it down.
    EXPECT_TRUE(h.uninitPelt(pluginObject, plugin));
    EXPECT_TRUE(peltGone());

    // When the command name is taken, the node and the override are taken back too, and the call
    // does not count: the next initialisation registers again.
    ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", +[]() -> void* { return nullptr; }));
    EXPECT_FALSE(h.initPelt(pluginObject, plugin));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymPelt"));
    EXPECT_FALSE(hasPeltOverride());
    ASSERT_TRUE(mayasim::deregisterCommand("ymMavoPelt"));
    EXPECT_TRUE(h.initPelt(pluginObject, plugin));
    EXPECT_TRUE(peltRegistered());

    // ymMavo's unload is then the last user again.
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_TRUE(peltGone());
}

}  // namespace
