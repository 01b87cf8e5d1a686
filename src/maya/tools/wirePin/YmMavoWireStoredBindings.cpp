/*
 * Moves a node's wire bindings between memory and a hidden double-array attribute. createAttribute
 * makes the attribute, store flattens the bindings and sets them on the node's plug, and read
 * takes the flat list from the data block and parses it back. The layout of that list belongs to
 * serialize and deserialize in YMavoWireBinding, which must agree for a stored list to be
 * readable.
 */
#include "YmMavoWireStoredBindings.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>

#include <string>
#include <vector>

#include "YMavoMsg.h"

namespace YmMavoWireStoredBindings {

namespace {
const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWireStoredBindings";
}

MObject createAttribute(MStatus& status) {
    MFnTypedAttribute typed;
    MObject attribute = typed.create("wireBindings", "wbd", MFnData::kDoubleArray, MObject::kNullObj, &status);
    if (!status) return attribute;
    typed.setHidden(true);
    typed.setStorable(true);
    typed.setConnectable(false);
    return attribute;
}

// The plug is set only if the data object could be made, and the one report at the end covers a
// failure of either step. The caller gets no status back.
void store(const MObject& node, const MObject& attribute, const YmMavoWireBindings& bindings) {
    MDoubleArray values;
    for (double v : YMavoWireBinding::serialize(bindings)) values.append(v);
    MStatus status;
    MFnDoubleArrayData data;
    MObject object = data.create(values, &status);
    if (status) status = MPlug(node, attribute).setValue(object);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
}

void read(MDataBlock& block, const MObject& attribute, YmMavoWireBindings& bindings, const char* who) {
    MStatus status;
    MFnDoubleArrayData list(block.inputValue(attribute, &status).data());
    if (!status) return;
    const MDoubleArray values = list.array();
    std::vector<double> flat(values.length());
    for (unsigned i = 0; i < values.length(); ++i) flat[i] = values[i];
    std::string why;
    if (!YMavoWireBinding::deserialize(flat.data(), flat.size(), bindings, why))
        yMavoMsg << yMavoError << who << " - the stored bindings are unreadable (" << why
                 << "); the node holds no strands" << std::endl;
}

}  // namespace YmMavoWireStoredBindings
