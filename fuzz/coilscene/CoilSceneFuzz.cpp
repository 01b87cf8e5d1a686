// Outside bytes as what a scene gives a coil node: a curve's CoilProperties compound of any children
// (names, numeric types and values) and its CoilScalingSamples of any doubles. The curve is connected as
// the coil command connects it and the node evaluated: connecting and evaluating must end without a
// crash, and an output curve, when there is one, has finite CVs.
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzQuiet.h"
#include "YCoilCurve.h"
#include "YmMavoCoilNode.h"
#include "YmMavoCoilProps.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

const MFnNumericData::Type kTypes[] = {MFnNumericData::kDouble, MFnNumericData::kInt,
                                       MFnNumericData::kFloat,  MFnNumericData::kBoolean,
                                       MFnNumericData::kShort,  MFnNumericData::kLong};
const char* const kOtherNames[] = {"Curliness", "Frizz", "seed", "NumSamples2"};


MObject makeCurve() {
    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(MPoint(3.0 * i, 0.0, 0.0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve fn;
    fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false);
    return fn.object();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return false;
    fuzzquiet::once();
    static mayasim::Session* session = new mayasim::Session();
    static const bool registered = mayasim::registerNode(
        YmMavoCoilNode::typeName, YmMavoCoilNode::getTypeId(), YmMavoCoilNode::creator,
        YmMavoCoilNode::initialize, MPxNode::kLocatorNode, &YmMavoCoilNode::drawClassification);
    check(registered);
    session->resetScene();
    const MObject node = mayasim::createNode(YmMavoCoilNode::typeName, "coilShape");
    MObject curve = makeCurve();
    MFnDependencyNode curveFn(curve);

    fuzzbytes::Bytes in(data, size);
    // First byte: how many children the compound has (0: no compound at all), then one record each.
    const unsigned children = in.byte() % 16;
    if (children > 0) {
        MFnCompoundAttribute compound;
        const MObject attr = compound.create("CoilProperties", "");
        for (unsigned c = 0; c < children; ++c) {
            const unsigned selector = in.byte() % 16;
            const std::string name = selector < kCoilPropertyCount
                                         ? kCoilPropertyNames[selector]
                                         : kOtherNames[selector - kCoilPropertyCount];
            const MFnNumericData::Type type = kTypes[in.byte() % std::size(kTypes)];
            double value = in.raw<double>();
            // Only a value the type can hold is a value a scene can give it.
            if (type != MFnNumericData::kDouble && type != MFnNumericData::kFloat)
                value = std::isfinite(value) ? std::fmod(std::trunc(value), 30000.0) : 0.0;
            if (type == MFnNumericData::kFloat && !(std::fabs(value) < 1e30)) value = 0.0;
            if (type == MFnNumericData::kBoolean) value = value != 0.0;
            MFnNumericAttribute n;
            compound.addChild(n.create(name.c_str(), "", type, value));
        }
        curveFn.addAttribute(attr);
    }
    // The rest: the scale samples, any count of doubles.
    MDoubleArray samples;
    while (in.more()) samples.append(in.raw<double>());
    MFnTypedAttribute typed;
    curveFn.addAttribute(typed.create("CoilScalingSamples", "", MFnData::kDoubleArray));
    MFnDoubleArrayData arrayFn;
    curveFn.findPlug("CoilScalingSamples", true).setValue(arrayFn.create(samples));

    MDGModifier mod;
    if (YmMavoCoilNode::GetCoilPropsAttr().connectCurve(curve, node, 0, mod)) mod.doIt();
    MFnDependencyNode nodeFn(node);
    nodeFn.findPlug("update", true).asBool();
    MObject out;
    bool made = false;
    if (nodeFn.findPlug("outCurves", true).elementByLogicalIndex(0).getValue(out) && !out.isNull()) {
        MStatus status;
        MFnNurbsCurve outFn(out, &status);
        MPointArray cvs;
        made = status && outFn.getCVs(cvs) && cvs.length() > 0;
        if (made)
            for (unsigned i = 0; i < cvs.length(); ++i)
                check(std::isfinite(cvs[i].x) && std::isfinite(cvs[i].y) && std::isfinite(cvs[i].z));
    }
    return made;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
