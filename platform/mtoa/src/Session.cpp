// The export session: loads extensions, finds the translator of each exported node and runs it in
// MtoA's order, with Maya's time at each motion step.
#include "Detail.h"

#include <ai_msg.h>
#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MTime.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>

CArnoldSession* CArnoldSession::active = nullptr;

namespace {
using InitFunction = void (*)(CExtension&);

std::string frameText(double frame) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", frame);
    return text;
}

// The private state of an extension, reached as a class derived from it may reach it.
struct ExtensionAccess : CExtension {
    static CExtensionImpl* of(CExtension& e) { return e.*(&ExtensionAccess::m_impl); }
};
CExtensionImpl* implOf(CExtension& e) { return ExtensionAccess::of(e); }

// Makes a session the active one for as long as it runs translators.
struct ActiveScope {
    CArnoldSession* previous;
    explicit ActiveScope(CArnoldSession* s) : previous(CArnoldSession::active) { CArnoldSession::active = s; }
    ~ActiveScope() { CArnoldSession::active = previous; }
};
}  // namespace

CArnoldSession::CArnoldSession(AtUniverse* u, const mtoasim::Options& o) : universe(u), options(o) {}

CArnoldSession::~CArnoldSession() {
    ActiveScope scope(this);
    for (auto& kv : translators) delete kv.second;
    translators.clear();
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (void* lib = libraries[i]) {
            if (auto deinit = reinterpret_cast<InitFunction>(dlsym(lib, "deinitializeExtension")))
                deinit(*extensions[i]);
        }
    }
    extensions.clear();
    for (void* lib : libraries)
        if (lib != nullptr) dlclose(lib);
}

std::vector<double> CArnoldSession::motionFrames() const {
    if (!options.motionFrames.empty()) return options.motionFrames;
    const unsigned n = options.motionBlur != 0 && options.motionSteps > 1 ? options.motionSteps : 1;
    if (n == 1) return {options.exportFrame};
    std::vector<double> frames(n);
    for (unsigned i = 0; i < n; ++i)
        frames[i] = options.exportFrame + options.motionStart +
                    (options.motionEnd - options.motionStart) * double(i) / double(n - 1);
    return frames;
}

unsigned CArnoldSession::currentStep() const {
    const std::vector<double> frames = motionFrames();
    for (unsigned i = 0; i < frames.size(); ++i)
        if (std::abs(frames[i] - options.exportFrame) < 1e-9) return i;
    return 0;
}

void CArnoldSession::setTime(double frame) const { MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit())); }

bool CArnoldSession::loadExtension(const std::string& path, std::string& error) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* why = dlerror();
        error = "cannot load extension " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    auto init = reinterpret_cast<InitFunction>(dlsym(lib, "initializeExtension"));
    if (init == nullptr) {
        dlclose(lib);
        error = path + " is not an MtoA extension: it has no initializeExtension";
        return false;
    }
    auto extension = std::make_unique<CExtension>(MString(path.c_str()));
    CExtensionImpl& impl = *implOf(*extension);
    {
        ActiveScope scope(this);
        init(*extension);
    }
    // The translators of an extension whose Maya plug-ins are not all loaded wait for them.
    for (const std::string& plugin : impl.required)
        if (MFnPlugin::findPlugin(MString(plugin.c_str())).isNull()) {
            impl.deferred = true;
            error = "extension " + impl.name + " requires the Maya plug-in " + plugin + ", which is not loaded";
            AiMsgWarning("[mtoa] %s", error.c_str());
        }
    impl.registered = !impl.deferred;
    extensions.push_back(std::move(extension));
    libraries.push_back(lib);
    return impl.registered;
}

AtNode* CArnoldSession::exportShader(const MPlug& plug) {
    const MObject node = plug.node();
    const MFnDependencyNode fn(node);
    const std::string name = fn.name().asChar();
    auto done = exportedShaders.find(name);
    if (done != exportedShaders.end()) return done->second;
    auto type = shaderTypes.find(fn.typeName().asChar());
    if (type == shaderTypes.end()) {
        AiMsgWarning("[mtoa] no translator for the shading node %s of type %s", name.c_str(), fn.typeName().asChar());
        return nullptr;
    }
    AtNode* shader = AiNode(universe, AtString(type->second.c_str()), AtString(name.c_str()));
    exportedShaders[name] = shader;
    return shader;
}

AtNode* CArnoldSession::exportNode(const MDagPath& path, std::string* error) {
    const auto fail = [error](const std::string& why) -> AtNode* {
        if (error != nullptr) *error = why;
        return nullptr;
    };
    if (!path.isValid()) return fail("the path names no node");
    const MObject object = path.node();
    const std::string type = MFnDependencyNode(object).typeName().asChar();
    const std::string key = path.fullPathName().asChar();
    if (translators.count(key) != 0) return fail(key + " is already exported");
    // The first registered extension that translates the type wins, as MtoA's default translator.
    const CExtensionImpl::Translator* found = nullptr;
    for (const auto& e : extensions) {
        const CExtensionImpl& impl = *implOf(*e);
        if (!impl.registered) continue;
        for (const CExtensionImpl::Translator& t : impl.translators)
            if (t.mayaType == type) {
                found = &t;
                break;
            }
        if (found != nullptr) break;
    }
    if (found == nullptr) return fail("no translator is registered for the node type " + type);
    ActiveScope scope(this);
    CNodeTranslator* translator = static_cast<CNodeTranslator*>(found->creator());
    if (translator == nullptr) return fail("the creator of " + found->name + " made no translator");
    translator->CreateImplementation();
    translator->m_impl->session = this;
    translator->m_impl->object = object;
    translator->m_impl->path = path;
    translators[key] = translator;

    const double before = MAnimControl::currentTime().as(MTime::uiUnit());
    setTime(options.exportFrame);
    exportingMotion = false;
    motionStep = currentStep();
    calls.push_back("Init");
    translator->Init();
    calls.push_back("CreateArnoldNodes");
    AtNode* created = translator->CreateArnoldNodes();
    if (created != nullptr) translator->m_impl->main = created;
    AtNode* node = translator->m_impl->main;
    calls.push_back("Export@" + frameText(options.exportFrame));
    translator->Export(node);
    translator->m_impl->exported = true;
    // Motion steps other than the one Export filled, with Maya at each step's time.
    if (options.motionBlur != 0 && translator->RequiresMotionData()) {
        const std::vector<double> frames = motionFrames();
        if (frames.size() > 1) {
            const unsigned current = currentStep();
            const bool currentIsExported = std::abs(frames[current] - options.exportFrame) < 1e-9;
            exportingMotion = true;
            for (unsigned step = 0; step < frames.size(); ++step) {
                if (currentIsExported && step == current) continue;
                motionStep = step;
                setTime(frames[step]);
                calls.push_back("ExportMotion" + std::to_string(step) + "@" + frameText(frames[step]));
                translator->ExportMotion(node);
            }
            exportingMotion = false;
        }
    }
    motionStep = currentStep();
    setTime(before);
    return node;
}

bool CArnoldSession::updateNode(const MDagPath& path) {
    auto it = translators.find(path.fullPathName().asChar());
    if (it == translators.end()) return false;
    ActiveScope scope(this);
    const double before = MAnimControl::currentTime().as(MTime::uiUnit());
    setTime(options.exportFrame);
    motionStep = currentStep();
    calls.push_back("Export@" + frameText(options.exportFrame));
    it->second->Export(it->second->m_impl->main);
    setTime(before);
    return true;
}

// The test control.

mtoasim::Session::Session(AtUniverse* universe, const Options& options) : m_session(new CArnoldSession(universe, options)) {}
mtoasim::Session::~Session() { delete m_session; }
mtoasim::Options& mtoasim::Session::options() { return m_session->options; }

bool mtoasim::Session::loadExtension(const std::string& path, std::string& error) {
    return m_session->loadExtension(path, error);
}

std::vector<mtoasim::Registration> mtoasim::Session::registrations() const {
    std::vector<Registration> out;
    for (const auto& e : m_session->extensions) {
        const CExtensionImpl& impl = *implOf(*e);
        if (!impl.registered) continue;
        for (const CExtensionImpl::Translator& t : impl.translators) out.push_back({t.mayaType, t.name, impl.file});
    }
    return out;
}

AtNode* mtoasim::Session::exportNode(const MDagPath& path, std::string* error) { return m_session->exportNode(path, error); }
bool mtoasim::Session::updateNode(const MDagPath& path) { return m_session->updateNode(path); }

void mtoasim::Session::mapShader(const std::string& mayaType, const std::string& arnoldType) {
    m_session->shaderTypes[mayaType] = arnoldType;
}

const std::vector<std::string>& mtoasim::Session::calls() const { return m_session->calls; }
