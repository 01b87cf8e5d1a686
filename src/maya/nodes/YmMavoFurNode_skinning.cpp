// The skinning stage: every connected fur skinning node's controller is configured from that node's
// settings and moves the strands, one controller after the other, inside one edit batch. Binding a
// controller to the groom happens on demand through `bindSkinCtrl`.
#include "YmMavoFurNode.h"

#include "YMavoMsg.h"
#include "YMavoSkinning.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YmMavoSkinningNodeRecord.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MGlobal.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kNoClump = 0xFFFFFFFFu;

// The live controller record at the address an element of `skinningNodes` holds, or null with the
// message users know. A stale or foreign address is never followed.
YmMavoSkinningNodeRecord* recordOf(MArrayDataHandle& elements) {
    MStatus status;
    const MDataHandle element = elements.inputValue(&status);
    YmMavoSkinningNodeRecord* record = status ? YmMavoSkinningNodeRecord::liveRecord(element.asAddr()) : nullptr;
    if (!record) MGlobal::displayError("Could not fetch skinning node data.");
    return record;
}

// Fills ids from clump records: strand s of clump k gets k. A damaged array is refused as a whole, with
// the position, rather than binding strands to the wrong clumps.
bool clumpIdsFromRecords(const MIntArray& records, const MString& attributeName, std::vector<std::uint32_t>& ids) {
    std::vector<std::vector<unsigned long>> clumps;
    std::size_t damagedAt = 0;
    if (!YmMavoFurNode::unpackClumpRecords(records, clumps, damagedAt)) {
        const std::size_t left = records.length() - damagedAt - 1;
        MGlobal::displayError("Failed to bind skinning controller: the clump record at position " +
                              MString(std::to_string(damagedAt).c_str()) + " of attribute \"" + attributeName +
                              "\" lists " + MString(std::to_string(records[static_cast<unsigned int>(damagedAt)]).c_str()) +
                              " strands but the array holds " + MString(std::to_string(left).c_str()) +
                              " more values.");
        return false;
    }
    for (std::size_t k = 0; k < clumps.size(); ++k)
        for (unsigned long strand : clumps[k]) {
            // Stored values are 32-bit; anything that was negative there is out of range here.
            if (strand < ids.size()) ids[strand] = static_cast<std::uint32_t>(k);
        }
    return true;
}

}  // namespace

MStatus YmMavoFurNode::compute_update_skinning(MDataBlock& block) {
    traceStage("compute_update_skinning");
    MStatus status;
    MArrayDataHandle elements = block.inputArrayValue(ia_fromSkinningNodes, &status);
    const unsigned int n = status ? elements.elementCount() : 0u;
    if (n == 0 || !mTransformStrands) return MStatus::kSuccess;

    mFur.startUpdatingStrands();
    for (unsigned int i = 0; i < n; ++i) {
        if (!elements.jumpToArrayElement(i)) continue;
        YmMavoSkinningNodeRecord* record = recordOf(elements);
        if (!record) continue;
        if (!record->controller || !record->settings) {
            // A skinning node without a valid skinning mode has no controller to apply.
            MGlobal::displayError("Skinning node data without a " +
                                  MString(record->controller ? "settings record" : "skinning controller") +
                                  " is skipped.");
            continue;
        }
        YMavoSkinning::ControllerInterface& controller = *record->controller;
        const YmMavoSkinningNodeSettings& settings = *record->settings;
        controller.setEnvelope(settings.envelope);
        controller.setDeformationProfile(settings.deformationProfile);
        controller.setRadialCompressionParams(settings.clingPower, settings.wetnessBias);
        controller.setGuidesRerootRatio(settings.guidesRerootRatio);
        controller.updateBones(mFur, mShapeResizingScale);
        controller.applySkinning(mFur);
    }
    mFur.stopUpdatingStrands(0x2);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_bindSkinningController(MDataBlock& block) {
    MStatus status;
    const int index = block.inputValue(ia_deformerIndex, &status).asInt();
    MStatus arrayStatus;
    MArrayDataHandle elements = block.inputArrayValue(ia_fromSkinningNodes, &arrayStatus);
    if (status) status = arrayStatus;

    int result = 0;
    if (index >= 0 && elements.jumpToElement(static_cast<unsigned int>(index))) {
        YmMavoSkinningNodeRecord* record = recordOf(elements);
        if (!record) return MStatus::kFailure;
        if (!record->controller) {
            MGlobal::displayError("Failed to bind skinning controller: the skinning node has no controller.");
            return MStatus::kFailure;
        }
        YMavoSkinning::ControllerInterface& controller = *record->controller;

        std::vector<std::uint32_t> ids;
        bool haveIds = false;
        if (const YmMavoSkinningNodeSettings* settings = record->settings) {
            ids.assign(mFur.numStrands(), kNoClump);
            const MString attributeName = settings->clumpRegionName.length() == 0
                                              ? MString("clumpIndex")
                                              : "clumpIndex_" + settings->clumpRegionName;
            MStatus lookup;
            const MObject attribute = MFnDependencyNode(thisMObject()).attribute(attributeName, &lookup);
            if (lookup && !attribute.isNull()) {
                MStatus read;
                MDataHandle handle = block.inputValue(attribute, &read);
                if (!read) {
                    MGlobal::displayError("Failed to bind skinning controller: could not read attribute \"" +
                                          attributeName + "\".");
                } else {
                    MFnIntArrayData values(handle.data(), &read);
                    if (!read) {
                        MGlobal::displayError(
                            "Failed to bind skinning controller: could not read values in attribute \"" +
                            attributeName + "\".");
                    } else {
                        haveIds = clumpIdsFromRecords(values.array(), attributeName, ids);
                    }
                }
            }
        }
        controller.setClumpIDsForBindings(haveIds ? ids.data() : nullptr);
        if (auto* curves = dynamic_cast<YMavoSkinning::CurvesController*>(&controller))
            if (record->settings) curves->setDegreeForBindings(static_cast<unsigned int>(record->settings->degree));
        result = controller.bindStrands(mFur) ? 1 : -1;
        controller.setClumpIDsForBindings(nullptr);
    }
    MDataHandle out = block.outputValue(ca_bindSkinCtrl);
    out.set(result);
    block.setClean(ca_bindSkinCtrl);
    return status;
}
