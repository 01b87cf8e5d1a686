// Clump regions kept on the fur node: per region the member lists of its clumps and its clump curves,
// in hidden storable attributes that travel with the scene. The unnamed region uses the declared
// attributes; named regions get dynamic ones on their first store.
#include "YmMavoFurNode.h"

#include "YMavoClumpRecords.h"
#include "YMavoMsg.h"

#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MVectorArray.h>

#include <cstdint>

namespace {

constexpr const char* kSource = "src/maya/nodes/YmMavoFurNode_clumps";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

struct RegionAttribute {
    const char* longName;
    const char* shortName;
    MFnData::Type type;
};
const RegionAttribute kMembers{"clumpIndex", "cind", MFnData::kIntArray};
const RegionAttribute kCurveCounts{"clumpNumCVs", "cncv", MFnData::kIntArray};
const RegionAttribute kCurvePoints{"clumpCVs", "ccvs", MFnData::kVectorArray};

MString nameOf(const char* base, const MString& region) { return MString(base) + "_" + region; }

// The data object of one region attribute, or the null object when there is none.
MObject readData(const YmMavoFurNode& node, const MObject& declared, const RegionAttribute& attribute,
                 const MString& region, MDataBlock* block, const char* blockMessage) {
    MStatus status;
    MObject data;
    if (block) {
        if (region.length() > 0) {
            yMavoMsg << yMavoError << blockMessage << std::endl;
            return MObject::kNullObj;
        }
        data = block->inputValue(declared, &status).data();
        report(status, __LINE__);
    } else if (region.length() == 0) {
        data = MPlug(node.thisMObject(), declared).asMObject(&status);
        report(status, __LINE__);
    } else {
        const MFnDependencyNode fn(node.thisMObject());
        const MString name = nameOf(attribute.longName, region);
        if (!fn.hasAttribute(name)) return MObject::kNullObj;
        data = fn.findPlug(name, true, &status).asMObject(&status);
        report(status, __LINE__);
    }
    return status ? data : MObject::kNullObj;
}

// Stores a data object on one region attribute, adding the attribute of a named region when missing.
void writeData(YmMavoFurNode& node, const MObject& declared, const RegionAttribute& attribute, const MString& region,
               MDataBlock* block, const MObject& data) {
    MStatus status;
    if (block) {
        MDataHandle out = block->outputValue(declared, &status);
        report(status, __LINE__);
        if (status) report(out.set(data), __LINE__);
        return;
    }
    if (region.length() == 0) {
        report(MPlug(node.thisMObject(), declared).setMObject(data), __LINE__);
        return;
    }
    MFnDependencyNode fn(node.thisMObject());
    const MString longName = nameOf(attribute.longName, region);
    if (!fn.hasAttribute(longName)) {
        MFnTypedAttribute typed;
        const MObject created =
            typed.create(longName, nameOf(attribute.shortName, region), attribute.type, MObject::kNullObj, &status);
        report(status, __LINE__);
        if (!status) return;
        report(typed.setHidden(true), __LINE__);
        report(typed.setStorable(true), __LINE__);
        report(typed.setReadable(true), __LINE__);
        report(typed.setWritable(true), __LINE__);
        report(fn.addAttribute(created), __LINE__);
    }
    MPlug plug = fn.findPlug(longName, true, &status);
    report(status, __LINE__);
    if (status) report(plug.setMObject(data), __LINE__);
}

MIntArray intArrayOf(const MObject& data) {
    MStatus status;
    MFnIntArrayData fn(data, &status);
    report(status, __LINE__);
    return status ? fn.array() : MIntArray();
}

}  // namespace

std::vector<std::vector<unsigned long>> YmMavoFurNode::clumps(const MString& region, MDataBlock* block) const {
    std::vector<std::vector<unsigned long>> out;
    const MObject data = readData(*this, ia_clumpIndexArray, kMembers, region, block,
                                  "YmMavoFurNode::clumps() - region names do not yet work with dataBlocks (1)");
    if (data.isNull()) return out;
    std::size_t damagedAt = 0;
    const MIntArray records = intArrayOf(data);
    // A damaged list would assign strands to the wrong clumps; it is not used at all.
    if (!unpackClumpRecords(records, out, damagedAt)) {
        yMavoMsg << yMavoError << "YmMavoFurNode::clumps() - [" << name().asChar() << "] the clump list of region '"
                 << region.asChar() << "' is damaged at position " << damagedAt << " (count "
                 << records[static_cast<unsigned int>(damagedAt)] << ", " << records.length() - damagedAt - 1
                 << " values left); it is not used." << std::endl;
    }
    return out;
}

bool YmMavoFurNode::unpackClumpRecords(const MIntArray& records, std::vector<std::vector<unsigned long>>& clumps,
                                       std::size_t& damagedAt) {
    std::vector<int> values(records.length());
    for (unsigned int i = 0; i < records.length(); ++i) values[i] = records[i];
    return YMavoClump::ReadClumpRecords(values.data(), values.size(), clumps, damagedAt);
}

bool YmMavoFurNode::clumps(const std::vector<std::vector<unsigned long>>& lists, const MString& region,
                           MDataBlock* block) {
    if (block && region.length() > 0) {
        yMavoMsg << yMavoError << "YmMavoFurNode::clumps() - region names do not yet work with dataBlocks (2)"
                 << std::endl;
        return true;
    }
    MIntArray packed;
    for (const auto& clump : lists) {
        packed.append(static_cast<int>(static_cast<std::uint32_t>(clump.size())));
        for (unsigned long member : clump) packed.append(static_cast<int>(static_cast<std::uint32_t>(member)));
    }
    MStatus status;
    MFnIntArrayData fn;
    const MObject data = fn.create(packed, &status);
    report(status, __LINE__);
    writeData(*this, ia_clumpIndexArray, kMembers, region, block, data);
    return true;
}

std::vector<std::vector<Yvec3<float>>> YmMavoFurNode::clumpCurves(const MString& region, MDataBlock* block) const {
    std::vector<std::vector<Yvec3<float>>> out;
    const char* message = "YmMavoFurNode::clumpCurves() - region names do not yet work with dataBlocks (1)";
    const MObject pointData = readData(*this, ia_clumpCurveCVs, kCurvePoints, region, block, message);
    if (pointData.isNull()) return out;
    MStatus status;
    MFnVectorArrayData pointsFn(pointData, &status);
    report(status, __LINE__);
    const MVectorArray points = status ? pointsFn.array() : MVectorArray();
    const MObject countData = readData(*this, ia_clumpCurveNumCVs, kCurveCounts, region, block, message);
    if (countData.isNull()) return out;
    const MIntArray counts = intArrayOf(countData);

    std::size_t total = 0;
    for (unsigned int c = 0; c < counts.length(); ++c) {
        if (counts[c] < 0) total = static_cast<std::size_t>(points.length()) + 1;
        else total += static_cast<std::size_t>(counts[c]);
    }
    if (total > points.length()) {
        yMavoMsg << yMavoError << "YmMavoFurNode::clumpCurves() - [" << name().asChar()
                 << "] the clump curves of region '" << region.asChar() << "' count more control points than the "
                 << points.length() << " stored; they are not used." << std::endl;
        return out;
    }
    std::size_t j = 0;
    out.resize(counts.length());
    for (unsigned int c = 0; c < counts.length(); ++c) {
        out[c].resize(static_cast<std::size_t>(counts[c]));
        for (auto& p : out[c]) {
            const MVector& v = points[static_cast<unsigned int>(j++)];
            p = Yvec3<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        }
    }
    return out;
}

bool YmMavoFurNode::clumpCurves(const std::vector<std::vector<Yvec3<float>>>& curves, const MString& region,
                                MDataBlock* block) {
    if (block && region.length() > 0) {
        yMavoMsg << yMavoError << "YmMavoFurNode::clumpCurves() - region names do not yet work with dataBlocks (3)"
                 << std::endl;
        yMavoMsg << yMavoError << "YmMavoFurNode::clumpCurves() - region names do not yet work with dataBlocks (4)"
                 << std::endl;
        return true;
    }
    MIntArray counts;
    MVectorArray points;
    for (const auto& curve : curves) {
        counts.append(static_cast<int>(static_cast<std::uint32_t>(curve.size())));
        for (const auto& p : curve) points.append(MVector(p.x, p.y, p.z));
    }
    MStatus status;
    MFnVectorArrayData pointsFn;
    const MObject pointData = pointsFn.create(points, &status);
    report(status, __LINE__);
    writeData(*this, ia_clumpCurveCVs, kCurvePoints, region, block, pointData);
    MFnIntArrayData countsFn;
    const MObject countData = countsFn.create(counts, &status);
    report(status, __LINE__);
    writeData(*this, ia_clumpCurveNumCVs, kCurveCounts, region, block, countData);
    return true;
}
