// Derived strand outputs: the enabled strands' vertices, indices and root frames, the interleaved bake
// records, the retired flow output, and the strand vertices handed to volume-selector fields.
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MVectorArray.h>
#include <ygmath/Ymath.h>

#include <algorithm>
#include <cstdint>

#include "YMavoFurGrowth.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_compute";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

// Copies the data into the output but does not mark it clean; that is left to the caller, because
// an output emptied for lack of memory has to stay dirty.
void setData(MDataBlock& block, const MObject& attribute, const MObject& data) {
    MStatus status;
    MDataHandle out = block.outputValue(attribute, &status);
    report(status, __LINE__);
    if (status) report(out.set(data), __LINE__);
}

MObject vectorData(const MVectorArray& array) {
    MFnVectorArrayData fn;
    MStatus status;
    const MObject data = fn.create(array, &status);
    report(status, __LINE__);
    return data;
}

MVector widened(const Yvec3<float>& v) { return MVector(v.x, v.y, v.z); }

// A bake record of a vertex: its position, tangent, width and parameter along the strand.
constexpr std::uint64_t kBakeRecordDoubles = 8;

}  // namespace

YmMavoFurNode::OutputBytes YmMavoFurNode::outputBytes(const MObject& output, std::uint64_t vertices,
                                                      std::uint64_t strands) {
    // While an output is made, the array it is built in and the data object made of it live beside the
    // data block's copy (a handle's set copies the data it is given); arrays built by appending may hold
    // twice what they are given. The bake records are set into the block's own data object and handed
    // back to the handle, which copies that object too.
    OutputBytes bytes;
    // One copy each for the built array, the data object and the block. Outputs built by appending
    // use 4, since their array may take up two.
    std::uint64_t copies = 3;
    if (output == oa_enabledStrandVertices) {
        bytes.kept = sizeof(MVector) * vertices;
    } else if (output == oa_enabledStrandIndices) {
        bytes.kept = sizeof(int) * strands;
        copies = 4;
    } else if (output == oa_enabledStrandRootFrames) {
        // Three vectors per strand, whatever the number of vertices, which is why the caller may
        // pass 0 vertices for this output.
        bytes.kept = 3 * sizeof(MVector) * strands;
        copies = 4;
    } else if (output == oa_interleavedStrandBakeData) {
        bytes.kept = kBakeRecordDoubles * sizeof(double) * vertices;
    } else if (output == oa_volumeSelectorDataToFields) {
        // Position, velocity and mass of a vertex. With three doubles to an MVector that is 56
        // bytes, so 10,000 vertices keep 560,000 bytes and peak at 2,240,000.
        bytes.kept = (2 * sizeof(MVector) + sizeof(double)) * vertices;
        copies = 4;
    }
    // Vertex counts within the strand indices (under 2^32) keep these products far below 2^64.
    bytes.peak = copies * bytes.kept;
    return bytes;
}

// Estimates the memory of the connected outputs together. What they keep adds up, but the
// temporary copies count once, for the largest, as the outputs are taken to be made one after
// another. For 10,000 vertices the vertex output keeps 240,000 bytes and the bake records 640,000;
// the larger extra is 1,280,000, which gives 2,160,000 in all.
std::uint64_t YmMavoFurNode::strandOutputBytes(std::size_t verticesPerStrand, std::size_t strands) const {
    const std::uint64_t v = std::uint64_t(verticesPerStrand) * strands;
    std::uint64_t kept = 0, making = 0;
    for (const MObject* output : {&oa_enabledStrandVertices, &oa_enabledStrandIndices, &oa_enabledStrandRootFrames,
                                  &oa_interleavedStrandBakeData, &oa_volumeSelectorDataToFields}) {
        // An unconnected output adds nothing to the estimate.
        if (!MPlug(thisMObject(), *output).isConnected()) continue;
        const OutputBytes bytes = outputBytes(*output, v, strands);
        kept += bytes.kept;
        making = std::max(making, bytes.peak - bytes.kept);
    }
    return kept + making;
}

// Weighs the peak of a single output just before it is built. On false the warning has been
// written, and the caller has to store an empty output itself.
bool YmMavoFurNode::outputFits(const MObject& output, std::uint64_t vertices, std::uint64_t strands) const {
    const std::uint64_t need = outputBytes(output, vertices, strands).peak;
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    // A bound of 0 switches the check off. A need equal to the bound still fits.
    if (bound == 0 || need <= bound) return true;
    yMavoMsg << yMavoWarn << "YmMavoFurNode [" << name().asChar() << "]: "
             << MFnAttribute(output).name().asChar() << " of " << strands << " strands (" << vertices
             << " vertices) needs at least " << need << " bytes; the process can take " << bound
             << " bytes. The output is left empty." << std::endl;
    return false;
}

bool YmMavoFurNode::evaluationFits(std::size_t verticesPerStrand, std::size_t strands, std::uint64_t scratch,
                                   std::string& why) const {
    const std::uint64_t outputs = strandOutputBytes(verticesPerStrand, strands);
    // Saturates in place of wrapping: a scratch size near the 64-bit limit would otherwise turn
    // into a small sum and pass the check.
    const std::uint64_t more = scratch > UINT64_MAX - outputs ? UINT64_MAX : scratch + outputs;
    return YMavoFurGrowth::fitsNode(verticesPerStrand, strands, more, YMavoFurGrowth::processMemoryBound(),
                                    why);
}

// Returns false for a plug that is none of the strand outputs, so the caller can handle it
// elsewhere. True means the plug was dispatched, even if its output was left empty. Children of
// the volume-selector compound are matched through their parent, because one call fills them
// together.
bool YmMavoFurNode::computeStrandOutput(const MPlug& plug, MDataBlock& block) {
    if (plug == oa_enabledStrandVertices) compute_enabledStrandVertices(plug, block);
    else if (plug == oa_enabledStrandIndices) compute_enabledStrandIndices(plug, block);
    else if (plug == oa_enabledStrandRootFrames) compute_enabledStrandRootFrames(plug, block);
    else if (plug == oa_interleavedStrandBakeData) compute_interleavedStrandBakeData(plug, block);
    else if (plug == oa_flowFromStrandArray) compute_flowFromStrandArray(plug, block);
    else if (plug == oa_volumeSelectorDataToFields || plug.parent() == oa_volumeSelectorDataToFields)
        compute_volumeSelectorDataToFields(plug, block);
    else
        return false;
    return true;
}

MStatus YmMavoFurNode::compute_enabledStrandVertices(const MPlug& plug, MDataBlock& block) {
    // The value is thrown away; the read makes the node's update run first, so the strands below
    // are current.
    MPlug(thisMObject(), ca_update).asBool();
    // Read for the side effect of evaluating and cleaning the input, so that its next change
    // dirties this node again.
    block.inputValue(ia_cvsPerStrand);
    block.inputValue(ia_time);
    const std::size_t n = mFur.numVerticesPerStrand();
    std::size_t enabled = 0;
    // Adds 0 or 1 per strand. The fill loop has to use the same test, since the array is sized
    // from this count and written by index.
    for (std::size_t k = 0; k < mFur.numStrands(); ++k) enabled += mFur.strand(k)->isEnabled();
    // An output past what the process can take is left empty and dirty: a later pull weighs it again.
    if (!outputFits(oa_enabledStrandVertices, n * enabled, enabled)) {
        setData(block, oa_enabledStrandVertices, vectorData(MVectorArray()));
        return MStatus::kSuccess;
    }
    MVectorArray vertices;
    vertices.setLength(static_cast<unsigned int>(n * enabled));
    unsigned int at = 0;
    for (std::size_t k = 0; k < mFur.numStrands(); ++k) {
        const YMavoStrand* strand = mFur.strand(k);
        if (!strand->isEnabled()) continue;
        // Strands are packed without gaps. With 5 vertices per strand and strand 1 of 3 disabled,
        // the array holds 10 entries and strand 2 starts at entry 5.
        for (std::size_t j = 0; j < n; ++j) vertices[at++] = widened(strand->vertices()[j]);
    }
    setData(block, oa_enabledStrandVertices, vectorData(vertices));
    block.setClean(plug);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_enabledStrandIndices(const MPlug& plug, MDataBlock& block) {
    MPlug(thisMObject(), ca_update).asBool();
    block.inputValue(ia_cvsPerStrand);
    block.inputValue(ia_time);
    // The size depends on the strands alone, so 0 is passed for the vertices.
    if (!outputFits(oa_enabledStrandIndices, 0, mFur.numEnabledStrands())) {
        MFnIntArrayData empty;
        setData(block, oa_enabledStrandIndices, empty.create(MIntArray()));
        return MStatus::kSuccess;
    }
    MIntArray indices;
    // Walks the strands in the same order as the vertex output, so entry i here owns the vertices
    // from i * n to i * n + n - 1 there, with n vertices per strand.
    for (std::size_t k = 0; k < mFur.numStrands(); ++k)
        if (mFur.strand(k)->isEnabled()) indices.append(static_cast<int>(k));
    MFnIntArrayData fn;
    MStatus status;
    const MObject data = fn.create(indices, &status);
    report(status, __LINE__);
    setData(block, oa_enabledStrandIndices, data);
    block.setClean(plug);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_enabledStrandRootFrames(const MPlug& plug, MDataBlock& block) {
    MPlug(thisMObject(), ca_update).asBool();
    if (!outputFits(oa_enabledStrandRootFrames, 0, mFur.numEnabledStrands())) {
        setData(block, oa_enabledStrandRootFrames, vectorData(MVectorArray()));
        return MStatus::kSuccess;
    }
    MVectorArray frames;
    // Declared outside the loop so their storage can be reused from strand to strand.
    std::vector<Yvec3<float>> xVectors, tangents;
    for (std::size_t k = 0; k < mFur.numStrands(); ++k) {
        const YMavoStrand* strand = mFur.strand(k);
        if (!strand->isEnabled()) continue;
        strand->calculateFrameVectors(xVectors, tangents, nullptr);
        // A strand that yields no frame vectors still writes three zero vectors, which keeps the
        // output at three entries per enabled strand.
        const Yvec3<float> x0 = xVectors.empty() ? Yvec3<float>(0, 0, 0) : xVectors[0];
        const Yvec3<float> t0 = tangents.empty() ? Yvec3<float>(0, 0, 0) : tangents[0];
        const Yvec3<float> z = y_cross(x0, t0);
        frames.append(widened(x0));
        frames.append(widened(t0));
        // When x0 and t0 are zero or parallel, the cross product has no length and the added term
        // is all that is left in the divisor.
        frames.append(widened(z / (z.length() + Ymath<float>::Min)));
    }
    setData(block, oa_enabledStrandRootFrames, vectorData(frames));
    block.setClean(plug);
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_interleavedStrandBakeData(const MPlug& plug, MDataBlock& block) {
    // The update runs while the context says bake, so that it does not skip work a bake needs.
    mComputationContext = 1;
    block.inputValue(ca_update);
    mComputationContext = 2;

    MStatus status;
    MDataHandle out = block.outputValue(oa_interleavedStrandBakeData, &status);
    report(status, __LINE__);
    // The function set below needs an existing array to attach to, so an output that holds no data
    // yet is given an empty one.
    if (out.data().isNull()) {
        MFnDoubleArrayData empty;
        report(out.set(empty.create(MDoubleArray(), &status)), __LINE__);
    }
    MObject data = out.data();
    MFnDoubleArrayData fn(data, &status);
    report(status, __LINE__);
    const double scale = MPlug(thisMObject(), ia_displayDensityScale).asDouble();
    const std::size_t n = mFur.numVerticesPerStrand();
    const std::size_t count = mFur.numStrands();
    // Used both for counting and for filling, so the record array cannot end up with a size that
    // differs from what is written. Disabled strands and those outside the displayed density range
    // are left out.
    auto baked = [&](std::size_t k) {
        return mFur.strand(k)->isEnabled() &&
               YMavoFur::StrandIsInDensityScaleDisplayRange(static_cast<float>(scale), k, count);
    };
    std::size_t b = 0;
    for (std::size_t k = 0; k < count; ++k) b += baked(k);
    if (!outputFits(oa_interleavedStrandBakeData, n * b, b)) {
        if (status) report(fn.set(MDoubleArray()), __LINE__);
        if (status) report(out.set(data), __LINE__);
        return MStatus::kSuccess;
    }
    MDoubleArray records;
    // Eight doubles per vertex: 3 strands of 10 vertices take 240.
    records.setLength(static_cast<unsigned int>(kBakeRecordDoubles * n * b));
    const double* m = mFur.surfaceMatrix().m;
    unsigned int at = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (!baked(k)) continue;
        const YMavoStrand* strand = mFur.strand(k);
        for (std::size_t j = 0; j < n; ++j) {
            const Yvec3<float> p = strand->vertices()[j];
            const Yvec3<float> t = strand->tangentAtVertex(j, true);
            for (int c = 0; c < 3; ++c) records[at++] = p.x * m[c] + p.y * m[4 + c] + p.z * m[8 + c] + m[12 + c] / m[15];
            // A tangent is a direction, so the translation row is left out. It is not normalised
            // again, so a scale in the surface matrix shows in its length.
            for (int c = 0; c < 3; ++c) records[at++] = t.x * m[c] + t.y * m[4 + c] + t.z * m[8 + c];
            records[at++] = strand->widthAtVertex(j);
            // Runs from 0 at the first vertex to 1 at the last: 0, 0.25, 0.5, 0.75, 1 for 5
            // vertices. A single vertex gets 0, which avoids dividing by zero.
            records[at++] = n > 1 ? static_cast<double>(j) / static_cast<double>(n - 1) : 0.0;
        }
    }
    if (status) {
        report(fn.set(records), __LINE__);
        // Handing the same object back keeps hosts that give out copies of handle data in step.
        report(out.set(data), __LINE__);
    }
    out.setClean();
    block.setClean(plug);
    return MStatus::kSuccess;
}

// Stores an empty array whatever the inputs are. The error is displayed when strands have more
// than one vertex.
MStatus YmMavoFurNode::compute_flowFromStrandArray(const MPlug&, MDataBlock& block) {
    MPlug(thisMObject(), ca_update).asBool();
    const int cvs = block.inputValue(ia_cvsPerStrand).asInt();
    block.inputValue(ia_flowFromStrandBlur);
    block.inputValue(ia_time);
    if (cvs > 1) MGlobal::displayError("flowFromStrands is not support anymore");
    setData(block, oa_flowFromStrandArray, vectorData(MVectorArray()));
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::compute_volumeSelectorDataToFields(const MPlug& plug, MDataBlock& block) {
    block.inputValue(ia_time);
    const MPlug output(thisMObject(), oa_volumeSelectorDataToFields);
    // Nothing is built unless the compound itself is connected; the pulled plug is marked clean
    // either way.
    if (output.isConnected()) {
        const std::size_t n = mFur.numVerticesPerStrand();
        if (!outputFits(oa_volumeSelectorDataToFields, n * mFur.numStrands(), mFur.numStrands())) {
            setData(block, oa_volumeSelectorPositionsToFields, vectorData(MVectorArray()));
            setData(block, oa_volumeSelectorVelocitiesToFields, vectorData(MVectorArray()));
            MFnDoubleArrayData empty;
            setData(block, oa_volumeSelectorMassesToFields, empty.create(MDoubleArray()));
            return MStatus::kSuccess;
        }
        MVectorArray positions, velocities;
        MDoubleArray masses;
        for (std::size_t k = 0; k < mFur.numStrands(); ++k)
            for (std::size_t j = 0; j < n; ++j) {
                // The three arrays run in parallel, one entry per vertex. All strands are taken
                // here, not just the enabled ones as in the other outputs.
                positions.append(widened(mFur.strand(k)->vertices()[j]));
                velocities.append(MVector(0.0, 0.0, 0.0));
                masses.append(1.0);
            }
        setData(block, oa_volumeSelectorPositionsToFields, vectorData(positions));
        setData(block, oa_volumeSelectorVelocitiesToFields, vectorData(velocities));
        MFnDoubleArrayData fn;
        MStatus status;
        const MObject massData = fn.create(masses, &status);
        report(status, __LINE__);
        setData(block, oa_volumeSelectorMassesToFields, massData);
        MDataHandle deltaTime = block.outputValue(oa_volumeSelectorDeltaTimesToFields, &status);
        report(status, __LINE__);
        // A fixed step that does not depend on ia_time.
        if (status) deltaTime.set(1.0 / 24.0);
        // The children were filled together, so the compound is marked clean as well as the plug
        // that was pulled.
        block.setClean(oa_volumeSelectorDataToFields);
    }
    block.setClean(plug);
    return MStatus::kSuccess;
}
