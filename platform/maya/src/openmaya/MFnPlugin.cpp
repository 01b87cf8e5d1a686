#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include <algorithm>
#include <cstdlib>

#include "HostText.h"
#include "detail/Access.h"
#include "detail/CommandRegistry.h"
#include "detail/NodeRegistry.h"
#include "detail/PluginRegistry.h"

using MayaInternal::CommandRegistry;
using MayaInternal::CommandType;
using MayaInternal::NodeRegistry;
using MayaInternal::PluginImpl;
using MayaInternal::PluginRegistry;

namespace {

PluginImpl* pluginOf(const MObject& object) {
    return dynamic_cast<PluginImpl*>(MayaInternal::ApiAccess::impl(object).get());
}

MStatus fail(MStatus* status, MStatus code) {
    if (status) *status = code;
    return code;
}

template <class F>
MString field(const MObject& object, MStatus* status, F get) {
    PluginImpl* p = pluginOf(object);
    fail(status, p ? MStatus::kSuccess : MStatus::kFailure);
    return p ? MayaInternal::toMString(get(*p)) : MString();
}

CommandType commandType(const MString& name, CommandType::Kind kind, MCreatorFunction creator,
                        MCreateSyntaxFunction syntax, const PluginImpl& plugin) {
    CommandType t;
    t.name = name.asChar();
    t.kind = kind;
    t.creator = creator;
    t.syntaxFunction = syntax;
    t.plugin = plugin.name;
    return t;
}

void forget(std::vector<std::string>& names, const std::string& name) {
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

}  // namespace

MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* status) {
    if (!attach(object, status)) return;
    PluginImpl* p = pluginOf(object);
    const std::string required = requiredApiVersion ? requiredApiVersion : "Any";
    // The requested API version is only recorded: the SDK documents it as ignored, so a newer one loads too.
    // Only the plug-in's own initializePlugin names its vendor and version; later function sets only read.
    if (PluginRegistry::instance().running() == p && PluginRegistry::instance().initializing()) {
        p->vendor = vendor ? vendor : "Unknown";
        p->version = version ? version : "Unknown";
        p->apiVersion = required;
    }
}

MFnPlugin::~MFnPlugin() = default;

MString MFnPlugin::vendor(MStatus* status) const {
    return field(fObject, status, [](const PluginImpl& p) { return p.vendor; });
}

MString MFnPlugin::version(MStatus* status) const {
    return field(fObject, status, [](const PluginImpl& p) { return p.version; });
}

MString MFnPlugin::apiVersion(MStatus* status) const {
    return field(fObject, status, [](const PluginImpl& p) { return p.apiVersion; });
}

MString MFnPlugin::name(MStatus* status) const {
    return field(fObject, status, [](const PluginImpl& p) { return p.name; });
}

MString MFnPlugin::loadPath(MStatus* status) const {
    return field(fObject, status,
                 [](const PluginImpl& p) { return p.path.substr(0, p.path.find_last_of('/')); });
}

MStatus MFnPlugin::setName(const MString& newName, bool) {
    PluginImpl* p = pluginOf(fObject);
    if (!p || newName.length() == 0) return MStatus::kInvalidParameter;
    if (PluginRegistry::instance().find(newName.asChar()).get() != p &&
        PluginRegistry::instance().find(newName.asChar()))
        return MStatus::kFailure;
    p->name = newName.asChar();
    return MStatus::kSuccess;
}

MStatus MFnPlugin::setVersion(const MString& newVersion) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    p->version = newVersion.asChar();
    return MStatus::kSuccess;
}

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = CommandRegistry::instance().add(
        commandType(commandName, CommandType::Kind::Command, creatorFunction, createSyntaxFunction, *p));
    if (s) p->commands.push_back(commandName.asChar());
    return s;
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = CommandRegistry::instance().remove(commandName.asChar(), CommandType::Kind::Command);
    if (s) forget(p->commands, commandName.asChar());
    return s;
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = CommandRegistry::instance().add(
        commandType(commandName, CommandType::Kind::Context, creatorFunction, nullptr, *p));
    if (s) p->commands.push_back(commandName.asChar());
    return s;
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                          const MString& toolCmdName, MCreatorFunction toolCmdCreator,
                                          MCreateSyntaxFunction toolCmdSyntax) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    CommandRegistry& registry = CommandRegistry::instance();
    // Both names must be free: the pair is registered whole or not at all.
    if (registry.find(commandName.asChar()) || registry.find(toolCmdName.asChar()) ||
        registry.isReserved(commandName.asChar()) || registry.isReserved(toolCmdName.asChar()) ||
        commandName == toolCmdName)
        return MStatus::kFailure;
    CommandType context = commandType(commandName, CommandType::Kind::Context, creatorFunction, nullptr, *p);
    context.toolName = toolCmdName.asChar();
    MStatus s = registry.add(context);
    if (!s) return s;
    s = registry.add(commandType(toolCmdName, CommandType::Kind::Tool, toolCmdCreator, toolCmdSyntax, *p));
    if (!s) {
        registry.remove(commandName.asChar(), CommandType::Kind::Context);
        return s;
    }
    p->commands.push_back(commandName.asChar());
    p->commands.push_back(toolCmdName.asChar());
    return MStatus::kSuccess;
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = CommandRegistry::instance().remove(commandName.asChar(), CommandType::Kind::Context);
    if (s) forget(p->commands, commandName.asChar());
    return s;
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName, const MString& toolCmdName) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    CommandRegistry& registry = CommandRegistry::instance();
    const CommandType* context = registry.find(commandName.asChar());
    if (!context || context->kind != CommandType::Kind::Context || context->toolName != toolCmdName.asChar())
        return MStatus::kFailure;
    registry.remove(commandName.asChar(), CommandType::Kind::Context);
    registry.remove(toolCmdName.asChar(), CommandType::Kind::Tool);
    forget(p->commands, commandName.asChar());
    forget(p->commands, toolCmdName.asChar());
    return MStatus::kSuccess;
}

MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId,
                                MCreatorFunction creatorFunction, MInitializeFunction initFunction,
                                MPxNode::Type type, const MString* classification) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = NodeRegistry::instance().registerNode(typeName, typeId, creatorFunction, initFunction, type,
                                                      classification);
    if (s) p->nodeIds.push_back(typeId.id());
    return s;
}

MStatus MFnPlugin::registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                 MInitializeFunction initFunction, MCreatorFunction,
                                 const MString* classification) {
    return registerNode(typeName, typeId, creatorFunction, initFunction, MPxNode::kSurfaceShape, classification);
}

MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = NodeRegistry::instance().deregisterNode(typeId);
    if (s) p->nodeIds.erase(std::remove(p->nodeIds.begin(), p->nodeIds.end(), typeId.id()), p->nodeIds.end());
    return s;
}

MStatus MFnPlugin::registerData(const MString& typeName, const MTypeId& typeId,
                                MCreatorFunction creatorFunction, MPxData::Type type) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = NodeRegistry::instance().registerData(typeName, typeId, creatorFunction, type);
    if (s) p->dataIds.push_back(typeId.id());
    return s;
}

MStatus MFnPlugin::deregisterData(const MTypeId& typeId) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    MStatus s = NodeRegistry::instance().deregisterData(typeId);
    if (s) p->dataIds.erase(std::remove(p->dataIds.begin(), p->dataIds.end(), typeId.id()), p->dataIds.end());
    return s;
}

MStatus MFnPlugin::registerUI(const MString& creationProc, const MString& deletionProc,
                              const MString& creationBatchProc, const MString& deletionBatchProc) {
    PluginImpl* p = pluginOf(fObject);
    if (!p) return MStatus::kInvalidParameter;
    p->uiCreate = creationProc.asChar();
    p->uiDelete = deletionProc.asChar();
    p->uiCreateBatch = creationBatchProc.asChar();
    p->uiDeleteBatch = deletionBatchProc.asChar();
    // Interactive sessions build the interface now; other modes run the batch procedure, if any.
    const std::string& proc = MGlobal::mayaState() == MGlobal::kInteractive ? p->uiCreate : p->uiCreateBatch;
    return proc.empty() ? MStatus(MStatus::kSuccess) : MGlobal::executeCommand(MayaInternal::toMString(proc));
}

MObject MFnPlugin::findPlugin(const MString& pluginName) {
    std::shared_ptr<PluginImpl> p = PluginRegistry::instance().find(pluginName.asChar());
    return p ? MayaInternal::ApiAccess::object(std::shared_ptr<MayaInternal::ObjectImpl>(p)) : MObject();
}

bool MFnPlugin::isNodeRegistered(const MString& typeName) {
    return NodeRegistry::instance().findType(std::string(typeName.asChar())) != nullptr;
}
