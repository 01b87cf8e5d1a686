// The deformer stage: guide-curve deformers handed over by GC deformer nodes run on this node's groom,
// and older guide-curve deformer nodes, which deform the groom in their own evaluation, are made to
// recompute. Binding a deformer to the groom happens on demand through `bindDeformer`.
#include "YmMavoFurNode.h"

#include "YMavoGuideCurveDeformer.h"
#include "YMavoMsg.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNodeSieves.h"

#include "YmMavoFurNodeHelpers.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <filesystem>
#include <memory>

namespace {

// Moves strands of the groom mFur through deformers that arrive as plug-in data on ia_deformers,
// and prepares the bind files those deformers depend on. Binding takes a snapshot, reads clump
// records from an attribute of the node chosen by region name, and writes a bind file; the deform
// stage reads such a file back when a deformer lacks its bind-pose strands or curves. Both paths
// hand mFur to the deformer before asking it to do any work. The deform stage returns a failure
// only for a deformer that could not load its bind pose or could not deform; elements it cannot
// read are logged and passed over.
constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_deformers";

// The deformer data a data handle carries, or null when it holds another type.
YmMavoDeformerData* deformerDataOf(const MDataHandle& handle) {
    // A handle without plug-in data ends up as null too, since dynamic_cast of a null pointer is
    // null, so callers need only one test.
    return dynamic_cast<YmMavoDeformerData*>(handle.asPluginData());
}

}  // namespace

// The sieve decides first whether this evaluation deforms at all. Every outcome other than
// kDeform, the undetermined phase included, returns success, so the evaluation is not failed for a
// stage that had nothing to do.
MStatus YmMavoFurNode::compute_update_deformers(MDataBlock& block) {
    traceStage("compute_update_deformers");
    const std::string prefix = stageMessagePrefix();
    const std::string nodeName = name().asChar();
    yMavoMsg << yMavoDebug << prefix << "Deform.." << std::endl;
    switch (mSieves->mDeformSieve.run()) {
    case YmMavoFurNodeDecision::kIgnore:
        yMavoMsg << yMavoDebug << prefix << "Deform.. ignoring" << std::endl;
        return MStatus::kSuccess;
    case YmMavoFurNodeDecision::kImpossiblePhaseError:
        yMavoMsg << yMavoError << prefix << "Deform.. can't determine what phase you're in." << std::endl;
        return MStatus::kSuccess;
    case YmMavoFurNodeDecision::kDeform:
        yMavoMsg << yMavoDebug << prefix << "Deform.. applying" << std::endl;
        break;
    default:
        return MStatus::kSuccess;
    }

    // Turns to failure only inside the deformer loop, and is kept apart from status because status
    // is overwritten by each host call.
    MStatus result = MStatus::kSuccess;
    MStatus status;
    MArrayDataHandle deformers = block.inputArrayValue(ia_deformers, &status);
    if (!status) status.pAPIerror(kSource, __LINE__);
    // An array that could not be read counts as empty, which skips the new deformers and leaves
    // the older nodes free to run.
    const unsigned int n = status ? deformers.elementCount() : 0u;
    if (n > 0) {
        // Opens the strand update that stopUpdatingStrands closes below. Failures inside the loop
        // therefore leave it with break and not with return, so the closing call is still reached.
        mFur.startUpdatingStrands();
        for (unsigned int i = 0; i < n; ++i) {
            // Steps by physical position, so gaps in the logical indices do not matter: elements
            // with logical indices 0 and 5 are visited at i = 0 and i = 1.
            status = deformers.jumpToArrayElement(i);
            if (!status) {
                status.pAPIerror(kSource, __LINE__);
                continue;
            }
            const MDataHandle element = deformers.inputValue(&status);
            if (!status) status.pAPIerror(kSource, __LINE__);
            const YmMavoDeformerData* data = deformerDataOf(element);
            if (!data) {
                yMavoMsg << yMavoError << nodeName << ": Failed to obtain deformer data (this shouldn't have happened)."
                         << std::endl;
                continue;
            }
            // Holding a shared_ptr keeps the deformer alive for the whole pass, whatever happens
            // to the data object that supplied it.
            const std::shared_ptr<YMavoGuideCurveDeformer> deformer = data->deformer;
            // A missing, unbound or inactive deformer is a normal state and not an error, so the
            // loop moves on without a message.
            if (!deformer || !data->isBound || !data->isActive(false)) continue;
            deformer->fur(mFur);
            if (!deformer->state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands) ||
                !deformer->state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves)) {
                // Starts at -1 so that a reader which leaves the version unset is refused by the
                // check below. Version 4 is refused as well; 5 is the lowest that passes.
                long version = -1;
                const std::string bindFile = YmMavoFurNodeHelpers::getAbsoluteFilePath(deformer->bindFileName());
                if (!deformer->readBindPoseFile(bindFile, &version)) {
                    result = MStatus::kFailure;
                    break;
                }
                if (version <= 4) {
                    yMavoMsg << yMavoError << nodeName << ": Bind file format " << version
                             << " not supported anymore." << std::endl;
                    result = MStatus::kFailure;
                    break;
                }
            }
            if (!deformer->deform()) {
                result = MStatus::kFailure;
                break;
            }
        }
        mFur.stopUpdatingStrands(0x2);
        // Earlier deformers may already have moved strands by now; a failure stops the ones after
        // it and the older nodes too.
        if (!result) return result;
    }

    const MPlug legacy(thisMObject(), ia_fromDeformerNodes);
    const unsigned int m = legacy.numConnectedElements(&status);
    if (!status) status.pAPIerror(kSource, __LINE__);
    // n counts array elements, not deformers that ran. One new element that was skipped as unbound
    // is enough to keep the older nodes from running.
    if (m > 0 && n > 0) {
        yMavoMsg << yMavoWarn << nodeName
                 << ": Fur node has both, legacy deformer nodes and new deformer nodes connected. "
                 << "Both types of nodes are not supported at the same time, ignoring legacy guide curve deformer "
                    "nodes."
                 << std::endl;
    } else if (m > 0) {
        for (unsigned int k = 0; k < m; ++k) {
            // The physical connection index matches the count from numConnectedElements, so
            // unconnected elements are never visited.
            const MPlug element = legacy.connectionByPhysicalIndex(k, &status);
            if (!status) {
                status.pAPIerror(kSource, __LINE__);
                continue;
            }
            MPlugArray sources;
            element.connectedTo(sources, true, false, &status);
            if (!status) status.pAPIerror(kSource, __LINE__);
            if (sources.length() != 1) continue;
            const MObject source = sources[0].node();
            const MFnDependencyNode fn(source, &status);
            if (!status) {
                status.pAPIerror(kSource, __LINE__);
                continue;
            }
            if (fn.typeId() != YmMavoGuideCurveDeformerNode::id) continue;
            // A failed recompute is reported but neither stops the loop nor changes the returned
            // status, unlike a failure among the new deformers.
            status = YmMavoGuideCurveDeformerNode::computeUpdate(source, true);
            if (!status) status.pAPIerror(kSource, __LINE__);
        }
    }
    return MStatus::kSuccess;
}

// The output value tells the outcomes apart: 1 for a completed bind, 0 when the index names no
// element, -1 when the bind failed.
MStatus YmMavoFurNode::compute_bindDeformer(MDataBlock& block) {
    const std::string nodeName = name().asChar();
    MStatus status = MStatus::kSuccess;
    const int index = block.inputValue(ia_deformerIndex).asInt();
    MArrayDataHandle deformers = block.inputArrayValue(ia_deformers);
    int result = -1;

    // Stores the value and marks the output clean before passing the status on, so the outcome can
    // be read from the plug even when the bind fails.
    auto finish = [&](int value, const MStatus& returned) {
        MDataHandle out = block.outputValue(ca_bindDeformer);
        out.set(value);
        block.setClean(ca_bindDeformer);
        return returned;
    };

    // The sign is tested before the cast, since -1 as unsigned would become a huge index. Unlike
    // the deform loop, jumpToElement takes a logical index.
    const MStatus jump = index < 0 ? MStatus(MStatus::kInvalidParameter)
                                   : deformers.jumpToElement(static_cast<unsigned int>(index));
    if (jump.statusCode() == MStatus::kInvalidParameter) return finish(0, jump);
    if (!jump) {
        yMavoMsg << yMavoError << nodeName << ": Cannot bind deformer at index " << index
                 << ", failed to access deformer. Maya error: " << jump.errorString().asChar() << std::endl;
        return finish(-1, status);
    }

    MStatus readStatus;
    const MDataHandle element = deformers.inputValue(&readStatus);
    if (!readStatus) {
        yMavoMsg << yMavoError << nodeName << ": Cannot bind deformer. Failed to get input deformer. "
                 << "Maya error: " << readStatus.errorString().asChar() << std::endl;
        return readStatus;
    }
    const YmMavoDeformerData* data = deformerDataOf(element);
    if (!data) {
        yMavoMsg << yMavoError << nodeName << ": Failed to obtain deformer data (this shouldn't have happened)."
                 << std::endl;
        return finish(-1, MStatus::kFailure);
    }
    const std::shared_ptr<YMavoGuideCurveDeformer> deformer = data->deformer;
    if (!deformer) {
        yMavoMsg << yMavoError << nodeName << ": Cannot bind deformer at index " << index
                 << ", failed to access internal deformer." << std::endl;
        status = MStatus::kFailure;
    } else {
        deformer->fur(mFur);
        status = compute_bindDeformer_doBind(block, *deformer, data->regionName);
    }
    result = status ? 1 : -1;
    return finish(result, status);
}

MStatus YmMavoFurNode::compute_bindDeformer_doBind(MDataBlock& block, YMavoGuideCurveDeformer& deformer,
                                                   const MString& regionName) {
    // The snapshot comes first, and a failure at any step returns before the bind file is written.
    if (!deformer.snapshot()) return MStatus::kFailure;
    std::vector<int> list;
    // Success can still mean an empty list, when the attribute holds no data. The bind then
    // carries on without clump records, whereas a non-empty list must be accepted.
    const MStatus status = compute_bindDeformer_getIndexList(block, regionName, list);
    if (!status) return status;
    // A damaged list is refused as a whole (the deformer says where); binding on with part of it would
    // leave strands in the wrong clumps without anyone knowing.
    if (!deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, list) && !list.empty()) {
        yMavoMsg << yMavoError << name().asChar() << ": Can't bind deformer, the clump records of region '"
                 << regionName.asChar() << "' were refused." << std::endl;
        return MStatus::kFailure;
    }
    deformer.discardUnboundGCDStrands();
    if (deformer.bindFileName().empty()) {
        yMavoMsg << yMavoError << deformer.name()
                 << ": Can't write deformer binding information into file, no output bind file name has been set."
                 << std::endl;
        return MStatus::kFailure;
    }
    // Goes through the same path conversion as the read in the deform stage, so both resolve the
    // deformer's file name alike.
    const std::string bindFile = YmMavoFurNodeHelpers::getAbsoluteFilePath(deformer.bindFileName());
    if (!deformer.writeBindPoseFile(bindFile, 0)) return MStatus::kFailure;
    // Set only once the file has been written, so the flag never announces a file whose writing
    // failed.
    deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile, true);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_bindDeformer_getIndexList(MDataBlock& block, const MString& regionName,
                                                         std::vector<int>& list) {
    list.clear();
    const std::string nodeName = name().asChar();
    // An empty region name selects the plain attribute, while a region called "left" reads
    // clumpIndex_left.
    const MString attributeName = regionName.length() == 0 ? MString("clumpIndex") : "clumpIndex_" + regionName;
    MStatus status;
    const MFnDependencyNode fn(thisMObject());
    const MObject attribute = fn.attribute(attributeName, &status);
    if (!status || attribute.isNull()) {
        yMavoMsg << yMavoError << nodeName << ": Can't initialise deformer, failed to read attribute "
                 << attributeName.asChar() << " on this fur node." << std::endl;
        // A lookup that succeeds but yields a null attribute would otherwise return success, so it
        // is turned into kInvalidParameter; a failed lookup keeps its own status.
        return status ? MStatus(MStatus::kInvalidParameter) : status;
    }
    MDataHandle handle = block.inputValue(attribute, &status);
    if (!status) {
        yMavoMsg << yMavoError << nodeName << ": Can't initialise deformer, failed to read value from attribute "
                 << attributeName.asChar() << " on this fur node." << std::endl;
        return status;
    }
    const MObject data = handle.data();
    if (data.isNull()) {
        yMavoMsg << yMavoError << nodeName << ": Can't initialise deformer, attribute " << attributeName.asChar()
                 << " contains a null value." << std::endl;
        return MStatus::kSuccess;
    }
    // Attaching fails when the attribute holds something other than an integer array, which makes
    // this the type check for an attribute found only by name.
    MFnIntArrayData values(data, &status);
    if (!status) {
        yMavoMsg << yMavoError << nodeName
                 << ": Can't initialise deformer, failed to access values on clump index integer array "
                 << attributeName.asChar() << " on this fur node." << std::endl;
        return status;
    }
    const MIntArray array = values.array();
    list.reserve(array.length());
    for (unsigned int i = 0; i < array.length(); ++i) list.push_back(array[i]);
    return MStatus::kSuccess;
}
