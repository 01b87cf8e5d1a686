// Feeds arbitrary usda text through the braid curves reader: every braid-curves prim (current or
// legacy type) is read into a Maya curve, whose braid attributes stand-in commands add as ymMavo's
// would. Counts, orders, knots and points that do not hold together must never be read past, and a
// curve that is made must have the CVs of the prim's first count.
#include <FuzzImportArgs.h>
#include <FuzzQuiet.h>
#include <FuzzUsdStage.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/prim.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TrelixAttrTransfer.h"
#include "TrelixBraidCurvesReader.h"
#include "schema/BraidCurves.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// What ymMavo's serialise and deserialise pair leaves on a new curve: its braid attributes.
class AddBraidAttrs : public MPxCommand {
public:
    static void* creator() { return new AddBraidAttrs; }
    MStatus doIt(const MArgList& args) override {
        MSelectionList list;
        MObject node;
        if (args.length() < 1 || !list.add(args.asString(0)) || !list.getDependNode(0, node)) return MS::kFailure;
        MFnDependencyNode fn(node);
        const auto add = [&](const MObject& attribute) {
            if (!fn.hasAttribute(MFnAttribute(attribute).name())) fn.addAttribute(attribute);
        };
        for (std::size_t k = 0; k < TrelixUsd::kBraidScalarCount; ++k) {
            const TrelixUsd::BraidScalarRow& row = TrelixUsd::kBraidScalarTable[k];
            MFnNumericAttribute n;
            add(n.create(row.mayaName, "", row.isInt ? MFnNumericData::kInt : MFnNumericData::kDouble, 0));
        }
        MFnNumericAttribute enable;
        add(enable.create("TrelixEnable", "", MFnNumericData::kInt, 0));
        for (const char* name : {"RefCurveCVs", "RefCurveKnots", "RefNormalParams", "RefRadiusValues", "RefRadiusParams",
                                 "NormalParams", "RadiusValues", "RadiusParams"}) {
            MFnTypedAttribute t;
            add(t.create(name, "", MFnData::kDoubleArray, MObject::kNullObj));
        }
        for (const char* name : {"RefNormalValues", "NormalValues"}) {
            MFnTypedAttribute t;
            add(t.create(name, "", MFnData::kVectorArray, MObject::kNullObj));
        }
        return MS::kSuccess;
    }
};

class Nothing : public MPxCommand {
public:
    static void* creator() { return new Nothing; }
    MStatus doIt(const MArgList&) override { return MS::kSuccess; }
};

mayasim::Session& session() {
    static mayasim::Session* s = [] {
        auto* made = new mayasim::Session();
        mayasim::registerCommand("ymMavoSerializeBraidAttr", Nothing::creator);
        mayasim::registerCommand("ymMavoDeserializeBraidAttr", AddBraidAttrs::creator);
        return made;
    }();
    return *s;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzquiet::once();
        return true;
    }();
    (void)ready;
    mayasim::Session& s = session();
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    // The first byte picks the import interval: none, a closed range, or everything.
    const UsdMayaJobImportArgs& jobArgs = fuzzusd::ImportArgsFor(data[0]);
    std::vector<UsdPrim> prims;
    for (const UsdPrim& prim : stage->Traverse())
        if (jentra::trelix::usd::BraidCurves(prim)) prims.push_back(prim);
    UsdMayaPrimReaderContext::ObjectRegistry made;
    int index = 0;
    bool read = false;
    for (const UsdPrim& prim : prims) {
        if (++index > 16) break;
        const UsdMayaPrimReaderArgs args(prim, jobArgs);
        TrelixUsd::BraidCurvesReader reader(args);
        UsdMayaPrimReaderContext context(&made);
        if (!reader.Read(context)) continue;
        const auto shape = made.find(prim.GetPath().GetString() + "/" + prim.GetName().GetString() + "Shape");
        if (shape == made.end()) __builtin_trap();
        MFnNurbsCurve curve(shape->second);
        VtArray<int> counts;
        jentra::trelix::usd::BraidCurves(prim).GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode::EarliestTime());
        if (counts.empty() || curve.numCVs() != counts[0]) __builtin_trap();
        read = true;
    }
    s.resetScene();
    mayasim::clearMessages();
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
