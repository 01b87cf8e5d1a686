// Cameras and lights: function sets over the attributes of their shapes.
#include <maya/MFnCamera.h>
#include <maya/MFnLight.h>
#include <maya/MFnNonAmbientLight.h>
#include <maya/MFnNonExtendedLight.h>
#include <maya/MFnSpotLight.h>

#include <algorithm>
#include <cmath>

#include "detail/Dag.h"
#include "detail/HostPlugs.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

// A number attribute of the attached node; failure when the node lacks it.
double number(const MObject& object, const char* name, MStatus* status, int component = 0) {
    // A null node and a missing attribute both end up as an empty path, so one check covers the
    // two failures.
    DagPtr d = dagOf(object);
    const PlugPath p = d ? attrPath(*d, name) : PlugPath();
    if (p.empty()) {
        // The 0 returned here looks like a real value, so callers that pass no status read a
        // missing attribute as 0 or false.
        report(status, MStatus::kInvalidParameter);
        return 0;
    }
    // Success means that the attribute was found. It is reported before the value is read, so the
    // read itself does not affect the status.
    report(status, MStatus::kSuccess);
    return plugNumber(*d, p, component);
}

// Write counterpart of number(), with the same lookup and failure rule. Scalar attributes leave
// component at -1, while apertures and colours pass the index of the part to write.
MStatus setNumber(const MObject& object, const char* name, double value, int component = -1) {
    DagPtr d = dagOf(object);
    const PlugPath p = d ? attrPath(*d, name) : PlugPath();
    return p.empty() ? MStatus::kInvalidParameter : setPlugNumber(*d, p, value, component);
}

// The world matrix of the function set's path (or the node's first path) for world-space queries.
bool worldOf(const MFnDagNode& fn, MSpace::Space space, MMatrix& m) {
    // In any space other than kWorld the matrix stays the identity and the call succeeds without
    // touching the node. Callers must therefore check for a null object themselves.
    m = MMatrix();
    if (space != MSpace::kWorld) return true;
    MDagPath path;
    if (!fn.getPath(path)) return false;
    m = path.inclusiveMatrix();
    return true;
}

// Turns a local axis into a unit vector in the requested space; the view, up and right directions
// of the camera all go through it. Failure gives a zero vector.
MVector direction(const MFnDagNode& fn, const MVector& local, MSpace::Space space, MStatus* status) {
    MMatrix m;
    if (!worldOf(fn, space, m) || fn.object().isNull()) {
        report(status, MStatus::kInvalidParameter);
        return MVector();
    }
    report(status, MStatus::kSuccess);
    MVector d = local * m;
    // Scale in the matrix changes the length: under a uniform scale of 2, (0, 0, -1) becomes (0,
    // 0, -2) and is brought back to (0, 0, -1).
    d.normalize();
    return d;
}

// Film apertures are held in inches and focal lengths in millimetres, so apertures are multiplied
// by this before the two are divided.
constexpr double kMillimetresPerInch = 25.4;

}  // namespace

// The eye sits at the local origin, so in world space the result is the translation of the matrix,
// and in other spaces it is the origin itself.
MPoint MFnCamera::eyePoint(MSpace::Space space, MStatus* status) const {
    MMatrix m;
    if (!worldOf(*this, space, m) || fObject.isNull()) {
        report(status, MStatus::kInvalidParameter);
        return MPoint();
    }
    report(status, MStatus::kSuccess);
    return MPoint() * m;
}

// A camera looks down its local negative Z axis, with Y up and X to the right.
MVector MFnCamera::viewDirection(MSpace::Space space, MStatus* status) const {
    return direction(*this, MVector(0, 0, -1), space, status);
}

MVector MFnCamera::upDirection(MSpace::Space space, MStatus* status) const {
    return direction(*this, MVector(0, 1, 0), space, status);
}

MVector MFnCamera::rightDirection(MSpace::Space space, MStatus* status) const {
    return direction(*this, MVector(1, 0, 0), space, status);
}

// The point lies on the view axis, at the centre of interest distance in front of the eye. On the
// normal way out, the status is the one left by centerOfInterest(), so a failed read still shows
// as a failure even though a point is returned.
MPoint MFnCamera::centerOfInterestPoint(MSpace::Space space, MStatus* status) const {
    const double coi = centerOfInterest(status);
    MMatrix m;
    if (!worldOf(*this, space, m)) {
        report(status, MStatus::kInvalidParameter);
        return MPoint();
    }
    return MPoint(0, 0, -coi) * m;
}

bool MFnCamera::isOrtho(MStatus* status) const {
    return number(fObject, "orthographic", status) != 0;
}

MStatus MFnCamera::setIsOrtho(bool orthographic) {
    return setNumber(fObject, "orthographic", orthographic ? 1 : 0);
}

// The width is used only when switching to orthographic. The flag is written first, so a width of
// 0 returns kInvalidParameter with the camera already orthographic.
MStatus MFnCamera::setIsOrtho(bool orthographic, double width) {
    MStatus s = setNumber(fObject, "orthographic", orthographic ? 1 : 0);
    return s && orthographic ? setOrthoWidth(width) : s;
}

double MFnCamera::orthoWidth(MStatus* status) const {
    return number(fObject, "orthographicWidth", status);
}

MStatus MFnCamera::setOrthoWidth(double width) {
    // Written as a positive test so that NaN is refused along with zero and negative widths.
    return width > 0 ? setNumber(fObject, "orthographicWidth", width) : MStatus(MStatus::kInvalidParameter);
}

double MFnCamera::focalLength(MStatus* status) const {
    return number(fObject, "focalLength", status);
}

// Only positive lengths are accepted, because the field of view and frustum code divides by this
// value.
MStatus MFnCamera::setFocalLength(double focalLength) {
    return focalLength > 0 ? setNumber(fObject, "focalLength", focalLength)
                           : MStatus(MStatus::kInvalidParameter);
}

// Both apertures share one compound attribute: component 0 is horizontal and component 1 is
// vertical.
double MFnCamera::horizontalFilmAperture(MStatus* status) const {
    return number(fObject, "cameraAperture", status, 0);
}

MStatus MFnCamera::setHorizontalFilmAperture(double inches) {
    return setNumber(fObject, "cameraAperture", inches, 0);
}

double MFnCamera::verticalFilmAperture(MStatus* status) const {
    return number(fObject, "cameraAperture", status, 1);
}

MStatus MFnCamera::setVerticalFilmAperture(double inches) {
    return setNumber(fObject, "cameraAperture", inches, 1);
}

double MFnCamera::nearClippingPlane(MStatus* status) const {
    return number(fObject, "nearClipPlane", status);
}

MStatus MFnCamera::setNearClippingPlane(double distance) {
    return setNumber(fObject, "nearClipPlane", distance);
}

double MFnCamera::farClippingPlane(MStatus* status) const {
    return number(fObject, "farClipPlane", status);
}

MStatus MFnCamera::setFarClippingPlane(double distance) {
    return setNumber(fObject, "farClipPlane", distance);
}

double MFnCamera::centerOfInterest(MStatus* status) const {
    return number(fObject, "centerOfInterest", status);
}

double MFnCamera::overscan(MStatus* status) const {
    return number(fObject, "overscan", status);
}

MStatus MFnCamera::setOverscan(double value) {
    return setNumber(fObject, "overscan", value);
}

MFnCamera::FilmFit MFnCamera::filmFit(MStatus* status) const {
    // A failed read gives the enumerator with value 0, so only the status tells it from a stored
    // one.
    return static_cast<FilmFit>(static_cast<int>(number(fObject, "filmFit", status)));
}

MStatus MFnCamera::setFilmFit(FilmFit fit) {
    // Relies on kInvalid being numbered after the fits that may be stored.
    return fit >= kInvalid ? MStatus(MStatus::kInvalidParameter) : setNumber(fObject, "filmFit", fit);
}

double MFnCamera::lensSqueezeRatio(MStatus* status) const {
    return number(fObject, "lensSqueezeRatio", status);
}

double MFnCamera::cameraScale(MStatus* status) const {
    return number(fObject, "cameraScale", status);
}

// Film aspect from the apertures alone, without lens squeeze: 1.5 by 1.0 inches gives 1.5. A zero
// or unreadable vertical aperture gives 0 instead of a division by zero.
double MFnCamera::aspectRatio(MStatus* status) const {
    const double v = verticalFilmAperture(status);
    return v != 0 ? horizontalFilmAperture() / v : 0;
}

// Full angle in radians, from half the aperture over the focal length. A 1 inch aperture with a
// 12.7 mm lens gives 2 * atan(12.7 / 12.7), which is pi / 2. Film fit, overscan and squeeze play
// no part here; getPortFieldOfView() takes the fit into account.
double MFnCamera::horizontalFieldOfView(MStatus* status) const {
    const double f = focalLength(status);
    return f > 0 ? 2 * std::atan(0.5 * horizontalFilmAperture() * kMillimetresPerInch / f) : 0;
}

double MFnCamera::verticalFieldOfView(MStatus* status) const {
    const double f = focalLength(status);
    return f > 0 ? 2 * std::atan(0.5 * verticalFilmAperture() * kMillimetresPerInch / f) : 0;
}

// Computes a frustum symmetric about the view axis. The outputs are assigned only at the end, so a
// failed call leaves them unchanged.
MStatus MFnCamera::getViewingFrustum(double windowAspect, double& left, double& right, double& bottom,
                                     double& top, bool applyOverscan, bool applySqueeze, bool) const {
    MStatus s;
    const bool ortho = isOrtho(&s);
    if (!s || !(windowAspect > 0)) return MStatus::kInvalidParameter;
    double hfa = horizontalFilmAperture(), vfa = verticalFilmAperture();
    if (applySqueeze) hfa *= lensSqueezeRatio();
    // Also catches apertures that could not be read, since those come back as 0.
    if (!(hfa > 0 && vfa > 0)) return MStatus::kInvalidParameter;
    const double filmAspect = hfa / vfa;
    // Half extents on the film at unit distance (perspective) or in scene units (orthographic).
    double halfW, halfH;
    if (ortho) {
        // The orthographic width sets the horizontal extent and the film aspect gives the height:
        // width 30 at aspect 1.5 gives half extents of 15 and 10.
        halfW = 0.5 * orthoWidth();
        halfH = halfW / filmAspect;
    } else {
        const double near = nearClippingPlane(), focal = focalLength();
        // Similar triangles carry the half aperture from the focal distance out to the near
        // clipping plane, so perspective extents are measured on that plane.
        halfW = near * 0.5 * hfa * kMillimetresPerInch / focal;
        halfH = near * 0.5 * vfa * kMillimetresPerInch / focal;
    }
    FilmFit fit = filmFit();
    // Fill and overscan are reduced to a horizontal or vertical fit. With film aspect 1.5 and
    // window aspect 2, fill becomes horizontal and keeps the film width, cutting the height;
    // overscan becomes vertical and keeps the film height, showing more than the film width.
    if (fit == kFillFilmFit) fit = windowAspect < filmAspect ? kVerticalFilmFit : kHorizontalFilmFit;
    if (fit == kOverscanFilmFit) fit = windowAspect < filmAspect ? kHorizontalFilmFit : kVerticalFilmFit;
    // The fitted side is kept and the other is recomputed from the window aspect. Any value other
    // than vertical is handled as horizontal.
    if (fit == kVerticalFilmFit)
        halfW = halfH * windowAspect;
    else
        halfH = halfW / windowAspect;
    // Applied after the fit and equally to both sides, so the window aspect is preserved.
    if (applyOverscan) {
        const double o = overscan();
        halfW *= o;
        halfH *= o;
    }
    left = -halfW;
    right = halfW;
    bottom = -halfH;
    top = halfH;
    return MStatus::kSuccess;
}

MStatus MFnCamera::getPortFieldOfView(int width, int height, double& horizontalFOV,
                                      double& verticalFOV) const {
    if (width <= 0 || height <= 0) return MStatus::kInvalidParameter;
    double l, r, b, t;
    // The cast avoids integer division, which would turn 1920 by 1080 into an aspect of 1.
    if (MStatus s = getViewingFrustum(double(width) / height, l, r, b, t); !s) return s;
    // Perspective extents grow with the near distance, so dividing by it cancels it out and leaves
    // the tangent of the half angle.
    const double near = isOrtho() ? 1.0 : nearClippingPlane();
    horizontalFOV = 2 * std::atan(r / near);
    verticalFOV = 2 * std::atan(t / near);
    return MStatus::kSuccess;
}

// Only the first component reports to the caller's status; all three belong to the same attribute.
MColor MFnLight::color(MStatus* status) const {
    return MColor(static_cast<float>(number(fObject, "color", status, 0)),
                  static_cast<float>(number(fObject, "color", nullptr, 1)),
                  static_cast<float>(number(fObject, "color", nullptr, 2)));
}

MStatus MFnLight::setColor(const MColor& c) {
    MStatus s;
    // Stops at the first component that fails and returns its status. Components written before it
    // keep their new values.
    for (int i = 0; i < 3 && (s = setNumber(fObject, "color", c[i], i)); ++i) {
    }
    return s;
}

float MFnLight::intensity(MStatus* status) const {
    return static_cast<float>(number(fObject, "intensity", status));
}

MStatus MFnLight::setIntensity(const float& value) {
    return setNumber(fObject, "intensity", value);
}

bool MFnLight::useRayTraceShadows(MStatus* status) const {
    return number(fObject, "useRayTraceShadows", status) != 0;
}

MStatus MFnLight::setUseRayTraceShadows(const bool& value) {
    return setNumber(fObject, "useRayTraceShadows", value ? 1 : 0);
}

MColor MFnLight::shadowColor(MStatus* status) const {
    return MColor(static_cast<float>(number(fObject, "shadowColor", status, 0)),
                  static_cast<float>(number(fObject, "shadowColor", nullptr, 1)),
                  static_cast<float>(number(fObject, "shadowColor", nullptr, 2)));
}

MStatus MFnLight::setShadowColor(const MColor& c) {
    MStatus s;
    for (int i = 0; i < 3 && (s = setNumber(fObject, "shadowColor", c[i], i)); ++i) {
    }
    return s;
}

// Shorthand for the first instance in world space.
MFloatVector MFnLight::lightDirection(MStatus* status) const {
    return lightDirection(0, MSpace::kWorld, status);
}

// Takes the matrix of the chosen instance instead of the function set's own path, as an instanced
// light can point a different way under each parent. Outside world space the instance is neither
// used nor checked, and the result is the local negative Z axis.
MFloatVector MFnLight::lightDirection(int instance, MSpace::Space space, MStatus* status) const {
    DagPtr d = dagOf(fObject);
    if (!d) {
        report(status, MStatus::kInvalidParameter);
        return MFloatVector();
    }
    MVector dir(0, 0, -1);
    if (space == MSpace::kWorld) {
        const std::vector<DagNodes> paths = Dag::allPaths(d);
        // Instances count from 0, so with two paths only 0 and 1 are valid.
        if (instance < 0 || instance >= static_cast<int>(paths.size())) {
            report(status, MStatus::kInvalidParameter);
            return MFloatVector();
        }
        dir = dir * Dag::inclusiveMatrix(paths[static_cast<size_t>(instance)]);
        dir.normalize();
    }
    report(status, MStatus::kSuccess);
    return MFloatVector(dir);
}

short MFnNonAmbientLight::decayRate(MStatus* status) const {
    return static_cast<short>(number(fObject, "decayRate", status));
}

MStatus MFnNonAmbientLight::setDecayRate(const short& rate) {
    // Decay rates are the whole numbers 0 to 3; others are refused before anything is written.
    return rate < 0 || rate > 3 ? MStatus(MStatus::kInvalidParameter) : setNumber(fObject, "decayRate", rate);
}

bool MFnNonExtendedLight::useDepthMapShadows(MStatus* status) const {
    return number(fObject, "useDepthMapShadows", status) != 0;
}

MStatus MFnNonExtendedLight::setUseDepthMapShadows(const bool& value) {
    return setNumber(fObject, "useDepthMapShadows", value ? 1 : 0);
}

short MFnNonExtendedLight::depthMapResolution(MStatus* status) const {
    return static_cast<short>(number(fObject, "dmapResolution", status));
}

MStatus MFnNonExtendedLight::setDepthMapResolution(const short& resolution) {
    // No range is checked here; the value goes to the attribute as given, as do the bias, filter
    // size and radius below.
    return setNumber(fObject, "dmapResolution", resolution);
}

float MFnNonExtendedLight::depthMapBias(MStatus* status) const {
    return static_cast<float>(number(fObject, "dmapBias", status));
}

MStatus MFnNonExtendedLight::setDepthMapBias(const float& bias) {
    return setNumber(fObject, "dmapBias", bias);
}

short MFnNonExtendedLight::depthMapFilterSize(MStatus* status) const {
    return static_cast<short>(number(fObject, "dmapFilterSize", status));
}

MStatus MFnNonExtendedLight::setDepthMapFilterSize(const short& size) {
    return setNumber(fObject, "dmapFilterSize", size);
}

double MFnNonExtendedLight::shadowRadius(MStatus* status) const {
    // The shadow radius is stored under the attribute name lightRadius.
    return number(fObject, "lightRadius", status);
}

MStatus MFnNonExtendedLight::setShadowRadius(const double& radius) {
    return setNumber(fObject, "lightRadius", radius);
}

double MFnSpotLight::coneAngle(MStatus* status) const {
    // The angle is returned as the attribute read delivers it, with no unit conversion at this
    // level; setConeAngle() and the penumbra pair work the same way.
    return number(fObject, "coneAngle", status);
}

MStatus MFnSpotLight::setConeAngle(const double& angle) {
    return setNumber(fObject, "coneAngle", angle);
}

double MFnSpotLight::penumbraAngle(MStatus* status) const {
    return number(fObject, "penumbraAngle", status);
}

MStatus MFnSpotLight::setPenumbraAngle(const double& angle) {
    return setNumber(fObject, "penumbraAngle", angle);
}

double MFnSpotLight::dropOff(MStatus* status) const {
    // The attribute name is all lower case, unlike the method name, and the lookup goes by this
    // string.
    return number(fObject, "dropoff", status);
}

MStatus MFnSpotLight::setDropOff(const double& value) {
    return setNumber(fObject, "dropoff", value);
}
