// The render-export outputs (`arch_...`): plain values a render export reads with ordinary attribute
// reads instead of reaching into the groom.
#include "YmMavoFurNode.h"

#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoSkinningNodeRecord.h"
#include "YmMavoAttachedNodes.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPxNode.h>

#include <cstring>

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_archive";

// Prints a failed status and nothing more; callers that cannot go on have to test the status
// themselves.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// If the output handle cannot be had, the value is dropped and the plug is not marked clean.
template <class T>
void writeOutput(MDataBlock& block, const MObject& attribute, const T& value) {
    MStatus status;
    MDataHandle out = block.outputValue(attribute, &status);
    report(status, __LINE__);
    if (!status) return;
    out.set(value);
    // Marks the plug as computed, so Maya serves the stored value until one of its inputs turns it
    // dirty again.
    out.setClean();
}

// A count of 0 writes an empty array, not a missing one, and values is then never read.
void writeIntArray(MDataBlock& block, const MObject& attribute, const int* values, std::size_t count) {
    MIntArray array;
    array.setLength(static_cast<unsigned int>(count));
    for (std::size_t i = 0; i < count; ++i) array[static_cast<unsigned int>(i)] = values[i];
    MFnIntArrayData fn;
    MStatus status;
    const MObject data = fn.create(array, &status);
    report(status, __LINE__);
    if (status) writeOutput(block, attribute, data);
}

// Entries joined with ";": none before the first, none after the last.
MString joined(const std::vector<MString>& entries) {
    MString out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An empty entry still gets its separator, so "a", "" and "c" give "a;;c" and positions
        // stay countable.
        if (i) out += ";";
        out += entries[i];
    }
    return out;
}

// A list whose entries keep their positions' separators: every entry after position 0 is preceded by
// ";", and a position that gives no entry adds nothing, so a failing first position leaves the list
// starting with ";".
struct PositionalList {
    MString text;
    // Positions 0 and 1 give "a;b"; if position 0 fails and 1 and 2 succeed, the text is ";b;c".
    void add(std::size_t position, const MString& entry) {
        if (position > 0) text += ";";
        text += entry;
    }
};

// The full DAG path of a node, or its name for a node outside the DAG.
MString pathOrName(const MObject& node) {
    // The status of the function set's constructor serves as the test: it fails for a node that is
    // not a DAG node.
    MStatus status;
    const MFnDagNode dag(node, &status);
    if (status) return dag.fullPathName();
    return MFnDependencyNode(node).name();
}

}  // namespace

// Sends a plug to the method that computes it. Outputs made from the same data share a method,
// which writes the whole group, so reading one leaves the others ready as well. False means the
// plug is none of these outputs and the caller has to handle it; true means only that it was
// dispatched, since the MStatus of the methods is not looked at.
bool YmMavoFurNode::computeArchOutput(const MPlug& plug, MDataBlock& block) {
    if (plug == oa_arch_furDagPath) compute_arch_furDagPath(plug, block);
    else if (plug == oa_arch_mapUDim) compute_arch_mapUDim(plug, block);
    else if (plug == oa_arch_renderInitialDensity) compute_arch_renderInitialDensity(plug, block);
    else if (plug == oa_arch_strandVerticesAction) compute_arch_strandVerticesAction(plug, block);
    else if (plug == oa_arch_serializedStrandAttrNames || plug == oa_arch_serializedStrandAttrFlags ||
             plug == oa_arch_serializedStrandAttrData)
        compute_arch_serializedStrandAttributes(plug, block);
    else if (plug == oa_arch_meshDagPath || plug == oa_arch_meshBaseXForm || plug == oa_arch_meshBaseXFormInv)
        compute_arch_meshData(plug, block);
    else if (plug == oa_arch_globalStrandClumpIndices) compute_arch_globalStrandClumpIndices(plug, block);
    else if (plug == oa_arch_intersectorCount || plug == oa_arch_intersectorDagPathPerMesh)
        compute_arch_intersectorData(plug, block);
    else if (plug == oa_arch_skinningNodesCount || plug == oa_arch_skinningNodesDagPathPerNode)
        compute_arch_skinningNodesData(plug, block);
    else if (plug == oa_arch_GCDCount || plug == oa_arch_GCDNamePerNode || plug == oa_arch_GCDDagPathPerNode)
        compute_arch_GCDData(plug, block);
    else if (plug == oa_arch_debrisCount || plug == oa_arch_debrisNamePerNode || plug == oa_arch_debrisDagPathPerNode)
        compute_arch_debrisData(plug, block);
    else
        return false;
    return true;
}

MStatus YmMavoFurNode::compute_arch_furDagPath(const MPlug&, MDataBlock& block) {
    writeOutput(block, oa_arch_furDagPath, pathOrName(thisMObject()));
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_mapUDim(const MPlug&, MDataBlock& block) {
    writeOutput(block, oa_arch_mapUDim, static_cast<int>(mFur.mapUDim()));
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_renderInitialDensity(const MPlug&, MDataBlock& block) {
    // Plain product of two inputs, for example 0.5 times 10.0 gives 5.0; computed in double and
    // narrowed because the output attribute is a float.
    const double density =
        block.inputValue(ia_renderDensityScale).asDouble() * block.inputValue(ia_masterDensity).asDouble();
    writeOutput(block, oa_arch_renderInitialDensity, static_cast<float>(density));
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_strandVerticesAction(const MPlug&, MDataBlock& block) {
    const short phase = block.inputValue(ia_phase).asShort();
    // Phase 0 answers 3. Phase 1 answers 1 when strands are transformed, else 2 when an update
    // file path is given, else 0. Any other phase, such as 2 for record, keeps 0. The path is only
    // tested for being non-empty, not for pointing at a file.
    int action = 0;
    if (phase == 0) {
        action = 3;
    } else if (phase == 1) {
        if (block.inputValue(ia_transformStrands).asBool()) action = 1;
        else if (block.inputValue(ia_strandsUpdateFilePath).asString().length() > 0) action = 2;
    }
    writeOutput(block, oa_arch_strandVerticesAction, action);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_serializedStrandAttributes(const MPlug&, MDataBlock& block) {
    // Read for its side effect: pulling ca_update brings the groom in mFur up to date before its
    // attributes are read. The value itself is not used.
    block.inputValue(ca_update);
    YMavoStrandAttributes& attributes = mFur.attributes();
    auto* density = attributes.densityScaleAttr();
    auto* width = attributes.widthScaleAttr();
    // Kept so that the flags forced on below can be put back after serialising; the attributes
    // belong to the live groom.
    const unsigned int densityFlags = density->flags(), widthFlags = width->flags();
    // In the groom phase the per-strand density and width scales travel with the rest.
    if (block.inputValue(ia_phase).asShort() == 0) {
        density->setFlags(densityFlags | YMavoStrandAttributes::Serialize);
        width->setFlags(widthFlags | YMavoStrandAttributes::Serialize);
    }
    unsigned long count = 0, bytes = 0;
    // Asks for the sizes first, after the flags are set, because the buffers must fit what
    // serialize() writes under the same flags.
    attributes.getSerializedAttrSize(count, bytes);
    std::vector<std::string> names(count);
    std::vector<unsigned int> flags(count);
    // Zero-filled, so that the padding of the last word carries no stale memory into the output.
    std::vector<int> words((bytes + 3) / 4, 0);
    // The byte stream goes into whole ints: 10 bytes need (10 + 3) / 4 = 3 words, the last 2 of
    // their 12 bytes being the zero padding.
    attributes.serialize(names.data(), flags.data(), reinterpret_cast<unsigned char*>(words.data()));
    density->setFlags(densityFlags);
    width->setFlags(widthFlags);

    std::vector<MString> nameList;
    for (const std::string& n : names) nameList.emplace_back(n.c_str());
    writeOutput(block, oa_arch_serializedStrandAttrNames, joined(nameList));
    std::vector<int> flagWords(flags.begin(), flags.end());
    writeIntArray(block, oa_arch_serializedStrandAttrFlags, flagWords.data(), flagWords.size());
    writeIntArray(block, oa_arch_serializedStrandAttrData, words.data(), words.size());
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_meshData(const MPlug&, MDataBlock& block) {
    block.inputValue(ca_update);
    MString path;
    // Starts as the identity, so without a connected mesh the outputs are an empty path and two
    // identity matrices.
    MMatrix matrix;
    MStatus status;
    MPlugArray sources;
    // The arguments true, false ask for the plug that feeds inputMesh, not for plugs it feeds.
    MPlug(thisMObject(), ia_inputMesh).connectedTo(sources, true, false, &status);
    report(status, __LINE__);
    if (sources.length() > 0) {
        const MFnDagNode dag(sources[0].node(), &status);
        report(status, __LINE__);
        MDagPath dagPath;
        if (status) {
            status = dag.getPath(dagPath);
            report(status, __LINE__);
        }
        if (status) {
            path = dagPath.fullPathName();
            // The inclusive matrix holds the node's own transform and those of its parents.
            matrix = dagPath.inclusiveMatrix();
        }
    }
    writeOutput(block, oa_arch_meshDagPath, path);
    writeOutput(block, oa_arch_meshBaseXForm, matrix);
    writeOutput(block, oa_arch_meshBaseXFormInv, matrix.inverse());
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_globalStrandClumpIndices(const MPlug&, MDataBlock& block) {
    block.inputValue(ca_update);
    const std::size_t n = mFur.numStrands();
    // -1 stays for a strand that belongs to no clump.
    std::vector<int> values(n, -1);
    std::size_t invalid = 0;
    const auto regionClumps = clumps(MString(), &block);
    for (std::size_t k = 0; k < regionClumps.size(); ++k) {
        for (unsigned long member : regionClumps[k]) {
            // Only the low 32 bits count, read as a signed number: 4294967295 becomes -1 and is
            // tallied as invalid instead of indexing far outside the array.
            const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(member));
            // A strand listed in more than one clump ends with the last clump's index.
            if (s >= 0 && static_cast<std::size_t>(s) < n) values[static_cast<std::size_t>(s)] = static_cast<int>(k);
            else ++invalid;
        }
    }
    if (invalid != 0) {
        MGlobal::displayWarning(MString("Ignored ") + MString(std::to_string(invalid).c_str()) +
                                " invalid strand IDs during the computation of the "
                                "'arch_globalStrandClumpIndices' attribute on node '" +
                                pathOrName(thisMObject()) + "'");
    }
    writeIntArray(block, oa_arch_globalStrandClumpIndices, values.data(), values.size());
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_intersectorData(const MPlug&, MDataBlock& block) {
    const short mode = block.inputValue(ia_intersectorCacheMode).asShort();
    PositionalList paths;
    int count = 0;
    // Mode 2 leaves the count at 0 and the list empty.
    if (mode == 0 || mode == 1 || mode == 3) {
        MStatus status;
        const MPlug array(thisMObject(), ia_intersectorMeshes);
        const unsigned int elements = array.numElements(&status);
        report(status, __LINE__);
        // Counts elements, connected or not, so it can exceed the number of paths listed.
        count = static_cast<int>(elements);
        // Elements in array order, so that meshes connected after a gap are listed too.
        for (unsigned int k = 0; k < elements; ++k) {
            MPlugArray sources;
            array.elementByPhysicalIndex(k, &status).connectedTo(sources, true, false, &status);
            report(status, __LINE__);
            if (sources.length() == 0) continue;
            MDagPath dagPath;
            status = MFnDagNode(sources[0].node()).getPath(dagPath);
            // Goes down to the shape when the source is a transform, so the listed path is that of
            // the shape.
            if (status) status = dagPath.extendToShape();
            report(status, __LINE__);
            if (status) paths.add(k, dagPath.fullPathName());
        }
    }
    writeOutput(block, oa_arch_intersectorCount, count);
    writeOutput(block, oa_arch_intersectorDagPathPerMesh, paths.text);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_skinningNodesData(const MPlug&, MDataBlock& block) {
    MStatus status;
    MArrayDataHandle elements = block.inputArrayValue(ia_fromSkinningNodes, &status);
    report(status, __LINE__);
    const unsigned int count = status ? elements.elementCount() : 0u;
    PositionalList paths;
    for (unsigned int i = 0; i < count; ++i) {
        // Takes a physical position, not a logical index, so gaps in the array do not matter.
        MStatus read = elements.jumpToArrayElement(i);
        const void* address = nullptr;
        if (read) address = elements.inputValue(&read).asAddr();
        // Only a record that lives is followed to its skinning node.
        const YmMavoSkinningNodeRecord* record = read ? YmMavoSkinningNodeRecord::liveRecord(address) : nullptr;
        // A failed element costs an error message and its entry in the list, while the count still
        // includes it.
        if (!record || !record->settings || !record->settings->node) {
            MGlobal::displayError("Could not fetch skinning node data.");
            continue;
        }
        paths.add(i, pathOrName(record->settings->node->thisMObject()));
    }
    writeOutput(block, oa_arch_skinningNodesCount, static_cast<int>(count));
    writeOutput(block, oa_arch_skinningNodesDagPathPerNode, paths.text);
    return MStatus::kSuccess;
}

namespace {

// Count, names and full DAG paths of listed nodes, into the three outputs of one group.
template <class Node>
void writeNodeList(MDataBlock& block, const std::vector<Node*>& nodes, const MObject& countAttr,
                   const MObject& namesAttr, const MObject& pathsAttr) {
    // Both lists are filled in one pass, so entry i of the names and entry i of the paths belong
    // to the same node. The pointers are used unchecked and must not be null.
    std::vector<MString> names, paths;
    for (Node* n : nodes) {
        names.push_back(n->name());
        paths.push_back(pathOrName(n->thisMObject()));
    }
    writeOutput(block, countAttr, static_cast<int>(nodes.size()));
    writeOutput(block, namesAttr, joined(names));
    writeOutput(block, pathsAttr, joined(paths));
}

}  // namespace

MStatus YmMavoFurNode::compute_arch_GCDData(const MPlug&, MDataBlock& block) {
    block.inputValue(ca_update);
    // The two kinds of deformer are never mixed: the newer kind, when any is renderable, else the older.
    std::vector<YmMavoGCDeformerNode*> gcNodes;
    guideCurveDeformerNodes(gcNodes, true);
    // The older kind is asked for only when the first list is empty; with neither kind present the
    // second call writes 0 and two empty strings.
    if (!gcNodes.empty()) {
        writeNodeList(block, gcNodes, oa_arch_GCDCount, oa_arch_GCDNamePerNode, oa_arch_GCDDagPathPerNode);
    } else {
        std::vector<YmMavoGuideCurveDeformerNode*> legacyNodes;
        guideCurveDeformerNodes(legacyNodes, true);
        writeNodeList(block, legacyNodes, oa_arch_GCDCount, oa_arch_GCDNamePerNode, oa_arch_GCDDagPathPerNode);
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_arch_debrisData(const MPlug&, MDataBlock& block) {
    block.inputValue(ca_update);
    std::vector<YmMavoDebrisNode*> nodes;
    debrisNodes(nodes, true);
    writeNodeList(block, nodes, oa_arch_debrisCount, oa_arch_debrisNamePerNode, oa_arch_debrisDagPathPerNode);
    return MStatus::kSuccess;
}
