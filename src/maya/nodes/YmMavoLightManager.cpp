/*
 * Keeps a record of the scene's directional, point and spot lights and hands the active view's
 * lights to the drawing code as a rig. While at least one enable() is outstanding, node callbacks
 * add and remove records as lights come and go. A tracked light carries a hidden attribute whose
 * data holds an iterator into the manager's list, so the way from node to record leads through the
 * node itself. Edits to shadow settings only set dirty bits; the values are read when light() is
 * next called, which the rig does on update. Placement is not tracked by callback but compared
 * afresh on each rig update.
 */
#include "YmMavoLightManager.h"

#include <maya/M3dView.h>
#include <maya/MDGMessage.h>
#include <maya/MDagPath.h>
#include <maya/MFloatVector.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnLight.h>
#include <maya/MFnNonExtendedLight.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MNodeMessage.h>
#include <maya/MStatus.h>

#include "YMavoMsg.h"

#include <iostream>
#include <vector>

namespace {

const char* const kThisFile = "src/maya/YmMavoLightManager";
const char* const kUninitialised = "YmMavoLightData data accessed before being initialised.";

// Creating the manager with the library keeps every light callback owned by something that outlives them.
struct ManagerCreator {
    // This runs before the static strings and type id further down are constructed, since statics
    // of one source file are initialised in order. The manager's constructor must therefore not
    // use them.
    ManagerCreator() { YmMavoLightManager::instance(); }
} s_managerCreator;

// The counter moves only on a real change: a resolution going from 512 to 1024 adds one, while
// writing 1024 again adds nothing.
template <class T>
void setCounted(T& field, T value, YGLMavoLight& record) {
    if (field != value) {
        field = value;
        ++record.changeCounter;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

const MString YmMavoLightData::typeName("ymMavoLightData");
const MTypeId YmMavoLightData::id(0x115714);

// The end entry stands for "no record", and the lookups test for it before they follow the
// iterator.
YmMavoLightData::YmMavoLightData() : lightEntry(YmMavoLightManager::instance().endEntry()) {}
YmMavoLightData::~YmMavoLightData() = default;

// The copy refers to the same list entry; the record is not duplicated and stays owned by the
// manager. Data of a foreign type is ignored.
void YmMavoLightData::copy(const MPxData& src) {
    if (src.typeId() != id) return;
    const auto& other = static_cast<const YmMavoLightData&>(src);
    initialised = other.initialised;
    lightEntry = other.lightEntry;
    dirtyBits = other.dirtyBits;
}

MTypeId YmMavoLightData::typeId() const { return id; }
MString YmMavoLightData::name() const { return typeName; }
void* YmMavoLightData::creator() { return new YmMavoLightData; }

// ---------------------------------------------------------------------------------------------------------

/// The lights of the active 3D view, at most six, with their index in the view's light list.
class YmMavoGLLightRig : public YGLMavoLightRig {
public:
    ~YmMavoGLLightRig() override = default;
    std::uint16_t count() const override { return std::uint16_t(m_lights.size()); }
    // The index is not checked and must be below count(). The reference holds only until the next
    // update, which refills the vector.
    const std::pair<const YGLMavoLight*, std::uint32_t>& light(unsigned short index) const override {
        return m_lights[index];
    }
    std::int32_t defaultLightSlot() const override { return m_defaultLightSlot; }

    void update() const;

private:
    // Mutable because update() is const. The second value is the light's place in the view's list,
    // which can differ from its place here: if view light 1 of 0, 1 and 2 is not tracked, the
    // entries carry 0 and 2.
    mutable std::vector<std::pair<const YGLMavoLight*, std::uint32_t>> m_lights;
    mutable std::int32_t m_defaultLightSlot = -1;
};

void YmMavoGLLightRig::update() const {
    static constexpr unsigned int kMaxLights = 6;
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (!status) {
        yMavoMsg << yMavoWarn
                 << "DISABLING LIGHTING : YmMavoGLLightRig::update() : failed to get active M3dView." << std::endl;
        m_lights.clear();
        return;
    }
    m_defaultLightSlot = -1;
    M3dView::LightingMode mode;
    if (view.getLightingMode(mode) && mode == M3dView::kLightDefault) m_defaultLightSlot = 0;

    m_lights.clear();
    unsigned int number = 0;
    if (!view.getLightCount(number, true)) number = 0;
    // The limit applies to the view's list before untracked lights are skipped. With eight lights
    // of which the first is untracked, indices 0 to 5 are visited and five lights are kept.
    if (number > kMaxLights) number = kMaxLights;
    // The list has just been cleared, so swapping in a reserved vector loses nothing and the loop
    // below never reallocates.
    if (m_lights.capacity() < number) {
        std::vector<std::pair<const YGLMavoLight*, std::uint32_t>> room;
        room.reserve(number);
        m_lights.swap(room);
    }
    YmMavoLightManager& manager = YmMavoLightManager::instance();
    for (unsigned int i = 0; i < number; ++i) {
        MDagPath path;
        if (!view.getLightPath(i, path) || !path.isValid()) continue;
        const MObject node = path.node();
        // The record belongs to the manager; the rig only refreshes its placement.
        auto* record = const_cast<YGLMavoLight*>(manager.light(node));
        // Null means the light has no record, for instance because its type is not tracked. For
        // the others, the call has also applied any pending shadow edits.
        if (!record) continue;
        // Kinds 1 and 2, point and spot, have a position. Maya matrices act on row vectors, so the
        // translation is in row 3: a light moved to (2, 5, -1) gives 2, 5, -1, 1.
        if (record->kind == 1 || record->kind == 2) {
            const MMatrix m = path.inclusiveMatrix();
            float p[4];
            for (int c = 0; c < 4; ++c) p[c] = float(m[3][c]);
            // The negated equality makes a NaN count as different. The counter rises once for the
            // whole position, however many components moved.
            bool differs = false;
            for (int c = 0; c < 4; ++c)
                if (!(record->position[c] == p[c])) differs = true;
            if (differs) {
                for (int c = 0; c < 4; ++c) record->position[c] = p[c];
                ++record->changeCounter;
            }
        }
        // Directional and spot lights have a direction, so a spot passes through both blocks and
        // can raise its counter twice. The instance number matters because instances of one light
        // can point different ways.
        if (record->kind == 0 || record->kind == 2) {
            MStatus s;
            MFnLight fnLight(node, &s);
            if (!s) s.pAPIerror(kThisFile, __LINE__);
            const MFloatVector d = fnLight.lightDirection(int(path.instanceNumber()), MSpace::kWorld, &s);
            // On failure the earlier direction is kept and the light still joins the rig.
            if (!s) {
                s.pAPIerror(kThisFile, __LINE__);
            } else if (!(record->direction[0] == d.x && record->direction[1] == d.y &&
                         record->direction[2] == d.z)) {
                record->direction[0] = d.x;
                record->direction[1] = d.y;
                record->direction[2] = d.z;
                ++record->changeCounter;
            }
        }
        m_lights.emplace_back(record, i);
    }
}

// ---------------------------------------------------------------------------------------------------------

const MString YmMavoLightManager::lightDataAttributeName("yMavoLightData");
const MString YmMavoLightManager::lightDataAttributeShortName("ymld");
// These are the short names Maya itself gives a light's depth-map shadow attributes; updateLight
// matches dirty plugs against them.
const MString YmMavoLightManager::useShadowMapsAttributeShortName("dms");
const MString YmMavoLightManager::shadowMapResolutionAttributeShortName("dr");
const MString YmMavoLightManager::shadowMapBiasAttributeShortName("db");

YmMavoLightManager::YmMavoLightManager() : m_rig(std::make_unique<YmMavoGLLightRig>()) {}

YmMavoLightManager::~YmMavoLightManager() {
    // A library unload with fur nodes still alive must not leave callbacks into freed code.
    if (m_enableCount > 0) {
        // Forces the next disable() to be the last one: a count of 3 becomes 1, then 0, and the
        // teardown runs.
        m_enableCount = 1;
        disable();
    }
}

YmMavoLightManager& YmMavoLightManager::instance() { return singleton_default<YmMavoLightManager>::instance(); }

void YmMavoLightManager::enable() {
    // Only the step from 0 to 1 does the work; further calls just add to the count and need a
    // disable() each.
    if (m_enableCount++ != 0) return;
    MStatus status;
    // The added callback reports new nodes only, so lights already in the scene have to be swept
    // up here.
    for (MItDependencyNodes it(MFn::kNonExtendedLight, &status); status && !it.isDone(); it.next())
        trackLight(it.thisNode());
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    m_nodeAddedCallback = MDGMessage::addNodeAddedCallback(lightNodeAdded, "light", nullptr, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    m_nodeRemovedCallback = MDGMessage::addNodeRemovedCallback(lightNodeRemoved, "light", nullptr, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
}

void YmMavoLightManager::disable() {
    // A surplus call is ignored, so the count cannot drop below zero.
    if (m_enableCount == 0) return;
    if (--m_enableCount != 0) return;
    MStatus status;
    for (MItDependencyNodes it(MFn::kNonExtendedLight, &status); status && !it.isDone(); it.next())
        untrackLight(it.thisNode());
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // Lights that left the scene without a removal message still hold callbacks and records.
    for (auto& entry : m_lights) MMessage::removeCallback(entry.second);
    m_lights.clear();
    if (m_nodeAddedCallback) MMessage::removeCallback(m_nodeAddedCallback);
    if (m_nodeRemovedCallback) MMessage::removeCallback(m_nodeRemovedCallback);
    // Zero means no callback is held, so a later enable() starts afresh.
    m_nodeAddedCallback = m_nodeRemovedCallback = 0;
}

// The rig stays owned by the manager and is the same object on each call; its contents are
// replaced by the next call.
const YGLMavoLightRig* YmMavoLightManager::rig() {
    m_rig->update();
    return m_rig.get();
}

bool YmMavoLightManager::trackedType(MFn::Type type) {
    return type == MFn::kDirectionalLight || type == MFn::kPointLight || type == MFn::kSpotLight;
}

// Gives a light its attribute, record and dirty callback. The attribute comes first, so a failure
// there returns with no record or callback to undo.
void YmMavoLightManager::trackLight(MObject light) {
    MStatus status;
    MFnNonExtendedLight fnLight(light, &status);
    if (!status) return;
    MDagPath path;
    if (!fnLight.getPath(path)) return;
    const MFn::Type type = path.apiType();
    if (!trackedType(type)) return;
    // A light met twice (an enable sweep and its own added message) keeps its one record.
    MObject existing;
    if (YmMavoLightData* held = retrieveLightData(light, existing))
        if (held->initialised && held->lightEntry != m_lights.end()) return;

    MObject attribute = fnLight.attribute(lightDataAttributeName);
    if (attribute.isNull()) attribute = fnLight.attribute(lightDataAttributeShortName);
    if (attribute.isNull()) {
        MFnPluginData fnData;
        // The default data holds the end entry, so a light whose plug was never given its own data
        // leads to no record.
        MObject defaultData = fnData.create(YmMavoLightData::id, &status);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        MFnTypedAttribute typed;
        attribute = typed.create(lightDataAttributeName, lightDataAttributeShortName, YmMavoLightData::id,
                                 defaultData, &status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            return;
        }
        // The data is an iterator, meaningful only in this session's memory, so it must neither be
        // saved with the scene nor passed on through a connection.
        typed.setConnectable(false);
        typed.setStorable(false);
        typed.setKeyable(false);
        typed.setCached(false);
        typed.setHidden(true);
        typed.setIndeterminant(true);
        status = fnLight.addAttribute(attribute);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            return;
        }
    } else if (!attribute.hasFn(MFn::kTypedAttribute)) {
        // An attribute of this name that is not typed cannot hold the data, so the light is left
        // untracked.
        std::cout << "ummm not good, attribute already exists" << std::endl;
        std::cout << attribute.apiTypeStr() << std::endl;
        std::cout << "this light has a broken attribute named after ..." << std::endl;
        return;
    }

    // The record lives on the heap behind its own pointer, so its address stays put when ownership
    // moves into the list; the rig keeps raw pointers to it.
    auto record = std::make_unique<YGLMavoLight>();
    // These numbers decide in the rig's update which of position and direction are refreshed.
    setCounted(record->kind, std::int32_t(type == MFn::kDirectionalLight ? 0 : type == MFn::kPointLight ? 1 : 2),
               *record);
    setCounted(record->shadow, fnLight.useDepthMapShadows(), *record);
    const short resolution = fnLight.depthMapResolution();
    // Without the clamp, -1 would become 65535 in the unsigned type.
    setCounted(record->shadowMapResolution, std::uint16_t(resolution < 0 ? 0 : resolution), *record);
    record->shadowMapBias = fnLight.depthMapBias();

    const MCallbackId dirty = MNodeMessage::addNodeDirtyPlugCallback(light, lightNodeDirtyPlug, nullptr, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);

    MFnPluginData fnData;
    MObject dataObject = fnData.create(YmMavoLightData::id, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        // The id is not yet stored anywhere else, so this is the last chance to remove the
        // callback.
        if (dirty) MMessage::removeCallback(dirty);
        return;
    }
    // Added at the front so that begin() is the new entry two lines below. Other lights hold
    // iterators into this list, so its container must keep them valid when entries are added or
    // erased.
    m_lights.emplace_front(std::move(record), dirty);
    auto* data = static_cast<YmMavoLightData*>(fnData.data());
    // The data is filled in before the plug receives it, so a reader of the plug does not meet it
    // half set up.
    data->lightEntry = m_lights.begin();
    data->initialised = true;
    MPlug plug = fnLight.findPlug(attribute, false, &status);
    if (status) status = plug.setMObject(dataObject);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
}

void YmMavoLightManager::untrackLight(MObject light) {
    MObject dataObject;
    if (YmMavoLightData* data = retrieveLightData(light, dataObject)) {
        if (!data->initialised) {
            yMavoMsg << yMavoError << kUninitialised << std::endl;
        } else if (data->lightEntry != m_lights.end()) {
            // The callback goes first because its id is stored in the entry about to be erased.
            // The iterator is then set to the end entry, as the old one no longer points to
            // anything.
            MMessage::removeCallback(data->lightEntry->second);
            m_lights.erase(data->lightEntry);
            data->lightEntry = m_lights.end();
        }
    }
    // Runs whether or not a record was found; for a light without the attribute it does nothing.
    clearLightData(light);
}

// Returns null when the node is null, lacks the attribute or holds data of another type. The data
// object is handed back too, because the pointer refers into it: the caller should keep it for as
// long as the pointer is used.
YmMavoLightData* YmMavoLightManager::retrieveLightData(MObject node, MObject& dataObject) {
    if (node.isNull()) return nullptr;
    MStatus status;
    MFnDependencyNode fnNode(node, &status);
    if (!status || !fnNode.hasAttribute(lightDataAttributeName)) return nullptr;
    MPlug plug = fnNode.findPlug(lightDataAttributeName, false, &status);
    if (!status || !plug.getValue(dataObject)) return nullptr;
    MFnPluginData fnData(dataObject, &status);
    // The type id has to be checked before the static_cast, which checks nothing itself.
    if (!status || fnData.typeId() != YmMavoLightData::id) return nullptr;
    return static_cast<YmMavoLightData*>(fnData.data());
}

void YmMavoLightManager::clearLightData(MObject node) {
    MStatus status;
    MFnDependencyNode fnNode(node, &status);
    if (!status || !fnNode.hasAttribute(lightDataAttributeName)) return;
    status = fnNode.removeAttribute(fnNode.attribute(lightDataAttributeName));
    if (!status) status.pAPIerror(kThisFile, __LINE__);
}

// Only notes what changed and reads no light setting while Maya is still passing dirtiness on.
// Bits add up: a resolution edit followed by a bias edit sets both, and one later light() call
// handles them together.
void YmMavoLightManager::updateLight(MObject& node, MPlug& plug) {
    const MString name = MFnAttribute(plug.attribute()).shortName();
    std::uint64_t bit = 0;
    if (name == useShadowMapsAttributeShortName) bit = YmMavoLightData::kUseShadowMapsDirty;
    else if (name == shadowMapResolutionAttributeShortName) bit = YmMavoLightData::kShadowMapResolutionDirty;
    else if (name == shadowMapBiasAttributeShortName) bit = YmMavoLightData::kShadowMapBiasDirty;
    // Plugs such as colour or intensity leave here, before the costlier lookup of the light's
    // data.
    if (!bit) return;
    MObject dataObject;
    if (YmMavoLightData* data = retrieveLightData(node, dataObject)) data->dirtyBits |= bit;
}

// Brings the record up to date on demand and returns it, still owned by the manager. It stays
// valid until the light is untracked. With no bits set, the light's own attributes are not read.
const YGLMavoLight* YmMavoLightManager::light(MObject node) {
    MObject dataObject;
    YmMavoLightData* data = retrieveLightData(node, dataObject);
    if (!data) return nullptr;
    if (!data->initialised) {
        yMavoMsg << yMavoError << kUninitialised << std::endl;
        return nullptr;
    }
    if (data->lightEntry == m_lights.end()) return nullptr;
    YGLMavoLight& record = *data->lightEntry->first;
    if (data->dirtyBits) {
        MFnNonExtendedLight fnLight(node);
        if (data->dirtyBits & YmMavoLightData::kUseShadowMapsDirty)
            setCounted(record.shadow, fnLight.useDepthMapShadows(), record);
        if (data->dirtyBits & YmMavoLightData::kShadowMapResolutionDirty)
        {
            // A negative resolution would wrap to a huge map size.
            const short resolution = fnLight.depthMapResolution();
            setCounted(record.shadowMapResolution, std::uint16_t(resolution < 0 ? 0 : resolution), record);
        }
        if (data->dirtyBits & YmMavoLightData::kShadowMapBiasDirty) record.shadowMapBias = fnLight.depthMapBias();
        data->dirtyBits = 0;
    }
    return &record;
}

// Maya calls plain functions, and no client data is registered with them, so they reach the
// manager through its singleton.
void YmMavoLightManager::lightNodeAdded(MObject& node, void*) { instance().trackLight(node); }
void YmMavoLightManager::lightNodeRemoved(MObject& node, void*) { instance().untrackLight(node); }
void YmMavoLightManager::lightNodeDirtyPlug(MObject& node, MPlug& plug, void*) {
    instance().updateLight(node, plug);
}
