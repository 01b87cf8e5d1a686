// Dynamics fields through their attributes. The uniform field pushes with its magnitude times its
// direction, as the node reference describes it; the distance fall-off (attenuation, maximum distance)
// is not modelled, and a field that asks for it refuses to answer rather than give a force Maya would not.
#include <maya/MFnField.h>
#include <maya/MPlug.h>

namespace {

MPlug plugOf(const MFnField& fn, const char* name) {
    MStatus status;
    MPlug p = fn.findPlug(name, true, &status);
    return status ? p : MPlug();
}

MStatus forces(const MFnField& fn, unsigned int count, unsigned int velocities, unsigned int masses,
               MVectorArray& force) {
    if (fn.object().isNull()) return MStatus::kInvalidParameter;
    if (velocities != count || masses != count) return MStatus::kInvalidParameter;
    const MPlug magnitude = plugOf(fn, "magnitude");
    if (magnitude.isNull()) return MStatus::kInvalidParameter;
    const MPlug attenuation = plugOf(fn, "attenuation");
    const MPlug useMax = plugOf(fn, "useMaxDistance");
    if ((!attenuation.isNull() && attenuation.asDouble() != 0.0) || (!useMax.isNull() && useMax.asBool()))
        return MStatus::kNotImplemented;
    if (!fn.object().hasFn(MFn::kUniform)) return MStatus::kNotImplemented;
    const MVector direction(plugOf(fn, "directionX").asDouble(), plugOf(fn, "directionY").asDouble(),
                            plugOf(fn, "directionZ").asDouble());
    const MVector f = magnitude.asDouble() * direction;
    force.setLength(count);
    for (unsigned int i = 0; i < count; ++i) force[i] = f;
    return MStatus::kSuccess;
}

}  // namespace

MStatus MFnField::getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                                  MVectorArray& force, double) {
    return forces(*this, point.length(), velocity.length(), mass.length(), force);
}

MStatus MFnField::getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity,
                                  const MDoubleArray& mass, MVectorArray& force, double) {
    return forces(*this, point.length(), velocity.length(), mass.length(), force);
}

double MFnField::magnitude(MStatus* ReturnStatus) const {
    const MPlug p = plugOf(*this, "magnitude");
    if (ReturnStatus) *ReturnStatus = p.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return p.isNull() ? 0.0 : p.asDouble();
}

MStatus MFnField::setMagnitude(double mag) {
    MPlug p = plugOf(*this, "magnitude");
    return p.isNull() ? MStatus(MStatus::kInvalidParameter) : p.setValue(mag);
}
