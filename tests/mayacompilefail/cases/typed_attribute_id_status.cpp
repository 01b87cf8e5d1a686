// A plug-in data attribute takes its status after the default data object: there is no form that puts the
// status in the default's place (the obsolete status-only form exists for built-in data types alone).
#include <maya/MFnTypedAttribute.h>
#include <maya/MTypeId.h>

MObject control(MFnTypedAttribute& fn, const MTypeId& id, MStatus* status) {
    MObject a = fn.create("mesh", "m", MFnData::kMesh, status);
    MObject b = fn.create("curve", "c", MFnData::kNurbsCurve, MObject::kNullObj, status);
    return a.isNull() || b.isNull() ? a : fn.create("custom", "cu", id, MObject::kNullObj, status);
}

#ifdef MAVO_EXPECT_REJECT
MObject rejected(MFnTypedAttribute& fn, const MTypeId& id, MStatus* status) {
    return fn.create("custom", "cu", id, status);
}
#endif
