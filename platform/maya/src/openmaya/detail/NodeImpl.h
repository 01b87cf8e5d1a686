#pragma once
// A node of the graph: its type, name, user object, attribute values, locks and connections.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "detail/Access.h"
#include "detail/Attribute.h"
#include "detail/ObjectImpl.h"
#include "detail/PlugData.h"

namespace MayaInternal {

class NodeType;
class NodeImpl;

// One attribute of a plug path, with its logical index when the step names an array element.
struct PlugStep {
    AttrPtr attr;
    int index = -1;
    bool operator==(const PlugStep& o) const { return attr == o.attr && index == o.index; }
};
using PlugPath = std::vector<PlugStep>;

// What an MPlug names.
struct PlugRef {
    std::shared_ptr<NodeImpl> node;
    PlugPath path;
    bool networked = false;
    const Attribute* attr() const { return path.empty() ? nullptr : path.back().attr.get(); }
    // The plug is a whole array (its last step is an array attribute without an index).
    bool isArray() const { return !path.empty() && path.back().attr->array && path.back().index < 0; }
};

MPlug makePlug(const std::shared_ptr<NodeImpl>& node, PlugPath path);

// True when `inner` equals `outer` or lies below it (an element or a child).
bool pathWithin(const PlugPath& inner, const PlugPath& outer);

// A connection seen from one end: the local plug and the plug at the other node.
struct Connection {
    PlugPath local;
    NodeImpl* other = nullptr;
    PlugPath remote;
};

class NodeImpl : public ObjectImpl, public std::enable_shared_from_this<NodeImpl> {
public:
    enum class State { Alive, Removed, Destroyed };

    explicit NodeImpl(std::shared_ptr<NodeType> type);
    ~NodeImpl() override;

    MFn::Type apiType() const override;
    std::vector<MFn::Type> fnChain() const override;
    bool exists() const override { return state != State::Destroyed; }
    bool nullOnceGone() const override { return false; }
    // Plugs of other nodes that a change of `path` dirties besides connections (the DAG's hierarchy).
    virtual void extraDependents(const PlugPath& path, std::vector<std::pair<NodeImpl*, PlugPath>>& out) {
        (void)path, (void)out;
    }

    // Static attributes (inherited first) followed by the dynamic ones, children after their parent.
    std::vector<AttrPtr> attributes() const;
    /// The count of `attributes()` and its element i (null past the end), without copying the list.
    std::size_t attributeCount() const;
    AttrPtr attributeAt(std::size_t i) const;
    AttrPtr findAttribute(const std::string& name) const;
    bool ownsAttribute(const Attribute* attr) const;
    bool isDynamic(const Attribute* attr) const;
    // True when some declared dependency or the node's hook can dirty this attribute.
    bool isAffected(const Attribute* attr) const;

    // The value level a plug path names; created with defaults when `create` is set.
    PlugData* locate(const PlugPath& path, bool create);
    // The full path of steps from the top-level attribute to `attr`, without indices.
    static PlugPath pathTo(const AttrPtr& attr);

    bool isPlugLocked(const PlugPath& path) const;
    void setPlugLocked(const PlugPath& path, bool locked);
    // Keyable and channel-box states are the plug's own: its attribute's until set on the plug.
    enum class PlugFlag { Keyable, ChannelBox };
    bool plugFlag(const PlugPath& path, PlugFlag flag) const;
    void setPlugFlag(const PlugPath& path, PlugFlag flag, bool state);
    // The flags of the plug that differ from its attribute's (what a scene file has to say about it).
    bool plugFlagSet(const PlugPath& path, PlugFlag flag) const;

    // Ends the node's existence: the user object is deleted and values dropped.
    void destroy();
    MObject object() { return MayaInternal::ApiAccess::object(shared_from_this()); }

    std::shared_ptr<NodeType> type;
    std::string name;
    MPxNode* user = nullptr;
    State state = State::Alive;
    bool locked = false;
    // A node of every scene (time1, the default cameras): it cannot be deleted and survives resets.
    bool isDefault = false;
    // Scene membership and undo records that keep the node; at zero it is destroyed.
    int holders = 0;
    std::uint64_t serial = 0;
    std::vector<AttrPtr> dynamicAttrs;
    std::map<const Attribute*, PlugData> values;
    std::set<std::vector<std::pair<const Attribute*, int>>> lockedPlugs;
    std::map<std::vector<std::pair<const Attribute*, int>>, bool> keyablePlugs, channelBoxPlugs;
    // Connections into the node, in the order made. Change them only through addInput, eraseInput and
    // destroy, which keep the index by local plug that inputFeeding and inputsBelow look up.
    std::vector<Connection> inputs;
    std::vector<Connection> outputs;
    void addInput(Connection c);
    void eraseInput(std::vector<Connection>::iterator at);
    // The connection feeding `path` or one of its ancestors (the first made, should there be more), or null.
    // The pointer stands until the node's inputs change.
    const Connection* inputFeeding(const PlugPath& path) const;
    // Copies of the connections into plugs strictly below `path` (its elements and children), in the order
    // they were made.
    std::vector<Connection> inputsBelow(const PlugPath& path) const;
    int computeDepth = 0;
    // Plugs dirtied on the node since the host last told it of an evaluation, in the order dirtied.
    std::vector<PlugPath> evaluationDirty;
    std::set<std::vector<std::pair<const Attribute*, int>>> evaluationDirtyKeys;

    // The positions in `inputs` of the connections into plugs strictly below `path`, in the order made.
    void inputsBelow(const PlugPath& path, std::vector<size_t>& positions) const;

private:
    using InputKey = std::vector<std::pair<const Attribute*, int>>;
    using StepKey = std::pair<const Attribute*, int>;
    struct StepHash {
        size_t operator()(const StepKey& k) const {
            return std::hash<const void*>()(k.first) ^ (std::hash<int>()(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    // Position in `inputs` of each connection by its local plug, and by the last step of its local plug;
    // both rebuilt when a removal shifts them.
    const std::multimap<InputKey, size_t>& inputIndex() const;
    void indexInput(size_t position) const;
    mutable std::multimap<InputKey, size_t> fInputIndex;
    mutable std::unordered_map<StepKey, std::vector<size_t>, StepHash> fInputsByLastStep;
    mutable bool fInputIndexStale = false;
};

using NodePtr = std::shared_ptr<NodeImpl>;

// The node behind a handle, or null.
NodePtr nodeOf(const MObject& object);
// The node a plug belongs to, or null.
NodeImpl* plugNode(const MPlug& plug);
const PlugRef* plugRef(const MPlug& plug);

}  // namespace MayaInternal
