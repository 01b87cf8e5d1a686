#pragma once
// A node of another plug-in as a test stands it in: one boolean input that affects one boolean output,
// and an evaluation that does what `Evaluate` does (throw, end the process, ...). Header-only, for test
// areas that link the host layer; register it under a type name and id of the test's own.
#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>

namespace mavotest {

template <class Evaluate>
class BoolSourceNode : public MPxNode {
public:
    static void* creator() { return new BoolSourceNode; }
    static MStatus initialize() {
        MFnNumericAttribute num;
        out = num.create("out", "o", MFnNumericData::kBoolean, 0.0);
        num.setWritable(false);
        num.setStorable(false);
        in = num.create("in", "i", MFnNumericData::kBoolean, 0.0);
        addAttribute(in);
        addAttribute(out);
        return attributeAffects(in, out);
    }
    MStatus compute(const MPlug&, MDataBlock&) override { return Evaluate{}(); }
    static inline MObject in, out;
};

}  // namespace mavotest
