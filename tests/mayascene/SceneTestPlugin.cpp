// A plug-in whose node carries one attribute of every kind a scene file stores, and a data type that writes
// itself as text.
#include <maya/MArgList.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

#include <ostream>
#include <vector>

namespace {

// One id serves SceneData::typeId(), the payload attribute and the registering and deregistering
// of the data type, so these places must keep using the same constant.
const MTypeId kDataId(0x0007F100);
const MTypeId kNodeId(0x0007F101);

// A list of numbers, written as its count followed by the numbers.
class SceneData : public MPxData {
public:
    static void* creator() { return new SceneData; }
    // The cast is unchecked, so src must be a SceneData. The vector assignment gives this object
    // its own copy of the numbers.
    void copy(const MPxData& src) override { values = static_cast<const SceneData&>(src).values; }
    MTypeId typeId() const override { return kDataId; }
    MString name() const override { return "sceneTestData"; }
    // The values 1.5 and 2 are written as "2 1.5 2", and an empty list as "0". The leading count
    // tells readASCII where the list stops.
    MStatus writeASCII(std::ostream& out) override {
        out << values.size();
        for (double v : values) out << ' ' << v;
        return MStatus::kSuccess;
    }
    MStatus readASCII(const MArgList& args, unsigned int& end) override {
        MStatus s;
        const int count = args.asInt(end, &s);
        // A failed read of the count is caught first, so the unsigned subtraction runs only with
        // end inside the list and can't wrap. With four arguments and end at 1, two remain after
        // the count: a count of 2 passes and 3 is refused.
        if (!s || count < 0 || static_cast<unsigned int>(count) > args.length() - end - 1)
            return MStatus::kFailure;
        // From here end moves past each argument as it is used, so on success it is left at the
        // first one that isn't part of this data.
        ++end;
        // Reading into an object that already holds numbers must replace them, not append to them.
        values.clear();
        for (int k = 0; k < count; ++k) {
            values.push_back(args.asDouble(end++, &s));
            if (!s) return MStatus::kFailure;
        }
        return MStatus::kSuccess;
    }
    std::vector<double> values;
};

class SceneNode : public MPxNode {
public:
    static void* creator() { return new SceneNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        number = n.create("number", "num", MFnNumericData::kDouble, 0.0);
        count = n.create("count", "cnt", MFnNumericData::kInt, 1);
        flag = n.create("flag", "fl", MFnNumericData::kBoolean, false);
        position = n.create("position", "pos", MFnNumericData::k3Double, 0.0);
        samples = n.create("samples", "smp", MFnNumericData::kDouble, 0.0);
        // A setter acts on the attribute the function set created last, so it has to stand before
        // the next create call. Here only samples becomes an array.
        n.setArray(true);
        radius = n.create("radius", "rad", MFnNumericData::kDouble, 1.0);
        input = n.create("input", "in", MFnNumericData::kDouble, 0.0);
        output = n.create("output", "out", MFnNumericData::kDouble, 0.0);
        // The output is computed from input, so it accepts no incoming value and isn't stored with
        // the scene.
        n.setWritable(false);
        n.setStorable(false);
        secret = n.create("secret", "sec", MFnNumericData::kInt, 0);
        // This routes reads and writes of secret through getInternalValue and setInternalValue.
        n.setInternal(true);
        skipped = n.create("skipped", "skp", MFnNumericData::kDouble, 0.0);
        // Kept, hidden and no longer saved, so that scenes of older versions still load.
        legacy = n.create("legacyDensity", "ldn", MFnNumericData::kDouble, 0.0);
        n.setHidden(true);
        n.setStorable(false);
        MFnEnumAttribute e;
        mode = e.create("mode", "md", 0);
        e.addField("plain", 0);
        e.addField("curly", 1);
        e.addField("braided", 2);
        MFnCompoundAttribute c;
        settings = c.create("settings", "set");
        // The children are joined to settings before it is added to the node. Adding the parent
        // brings them along, which is why radius and mode don't appear in the list of attributes
        // below.
        c.addChild(radius);
        c.addChild(mode);
        MFnTypedAttribute t;
        label = t.create("label", "lbl", MFnData::kString);
        weights = t.create("weights", "wts", MFnData::kDoubleArray);
        payload = t.create("payload", "pay", kDataId);
        for (MObject* a : {&number, &count, &flag, &position, &samples, &settings, &label, &weights, &payload,
                           &input, &output, &secret, &skipped, &legacy})
            addAttribute(*a);
        // Both attributes must already be on the node. A change of input then marks output dirty,
        // which is what makes the host call compute.
        attributeAffects(input, output);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        // Plugs other than output are left to the host's default handling.
        if (plug != output) return MStatus::kUnknownParameter;
        block.outputValue(output).set(3.0 * block.inputValue(input).asDouble());
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    bool setInternalValue(const MPlug& plug, const MDataHandle& h) override {
        // Returning false leaves the value to the host; returning true says that it was kept here.
        if (plug != secret) return false;
        secretValue = h.asInt();
        return true;
    }
    bool getInternalValue(const MPlug& plug, MDataHandle& h) override {
        if (plug != secret) return false;
        h.set(secretValue);
        return true;
    }
    // "skipped" is never saved, whatever its value.
    MStatus shouldSave(const MPlug& plug, bool& isSaving) override {
        if (plug != skipped) return MStatus::kUnknownParameter;
        isSaving = false;
        return MStatus::kSuccess;
    }
    // Starts at the default that secret was created with, so a plug that was never set reads 0.
    int secretValue = 0;
    static MObject number, count, flag, position, samples, radius, mode, settings, label, weights, payload,
        input, output, secret, skipped, legacy;
};
MObject SceneNode::number, SceneNode::count, SceneNode::flag, SceneNode::position, SceneNode::samples,
    SceneNode::radius, SceneNode::mode, SceneNode::settings, SceneNode::label, SceneNode::weights,
    SceneNode::payload, SceneNode::input, SceneNode::output, SceneNode::secret, SceneNode::skipped,
    SceneNode::legacy;

}  // namespace

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Mavo tests", "1.0");
    // The data type comes first because the node's initialize creates an attribute of that type.
    if (!plugin.registerData("sceneTestData", kDataId, SceneData::creator)) return MStatus::kFailure;
    return plugin.registerNode("sceneTestNode", kNodeId, SceneNode::creator, SceneNode::initialize);
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // The reverse of the registering order: the node that uses the data type goes first, and the
    // type is kept if the node could not be removed.
    MStatus s = plugin.deregisterNode(kNodeId);
    if (s) s = plugin.deregisterData(kDataId);
    return s;
}
