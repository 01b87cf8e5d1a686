/*
 * Moves data between plugs and the handles of a container manipulator, and turns pointer rays into
 * new handle values. The handles keep no values themselves: each holds indices into the
 * converter's one value table, which direct connections and conversion callbacks read and write
 * too. Handles are added first, finish then closes the set and loads the table from the plugs, and
 * only after that does press accept a handle. A press reloads the table, and press, drag and
 * release update the active handle's entries and push the table back to the plugs.
 */
#include "ManipConverter.h"

#include <maya/MFnNumericData.h>
#include <maya/MFnNurbsSurface.h>

#include "detail/Access.h"

#include <algorithm>
#include <cmath>

namespace MayaInternal {

namespace {

// Signed angle from a to b about the axis, in (-pi, pi].
double angleAbout(const MVector& a, const MVector& b, const MVector& axis) {
    // Both arguments scale with the lengths of a and b, so neither needs normalising, but the axis
    // must be of unit length. From (1, 0, 0) to (0, 1, 0) about (0, 0, 1) this is atan2(1, 0), a
    // quarter turn; swapping a and b flips the sign.
    return std::atan2((a ^ b) * axis, a * b);
}

MPoint asPoint(const ManipValue& v) {
    return MPoint(v.v[0], v.v[1], v.v[2]);
}

MVector asVector(const ManipValue& v) {
    return MVector(v.v[0], v.v[1], v.v[2]);
}

void setTriple(ManipValue& v, double x, double y, double z) {
    v.v[0] = x;
    v.v[1] = y;
    v.v[2] = z;
}

// Points and vectors reach compound plugs of three children, numbers and flags single plugs.
MStatus readPlug(const MPlug& plug, ManipValue& value) {
    // A default MStatus is success, which lets the loops below start; they stop at the first child
    // that fails.
    MStatus s;
    if (value.kind == ManipValue::Kind::Param) {
        if (plug.numChildren() != 2) return MStatus::kInvalidParameter;
        for (unsigned int i = 0; i < 2 && s; ++i) value.v[i] = plug.child(i).asDouble(&s);
        return s;
    }
    if (value.kind == ManipValue::Kind::Point || value.kind == ManipValue::Kind::Vector) {
        if (plug.numChildren() != 3) return MStatus::kInvalidParameter;
        for (unsigned int i = 0; i < 3 && s; ++i) value.v[i] = plug.child(i).asDouble(&s);
        return s;
    }
    const double v = value.kind == ManipValue::Kind::Flag ? (plug.asBool(&s) ? 1.0 : 0.0) : plug.asDouble(&s);
    // A failed read keeps the number already in the table.
    if (s) value.v[0] = v;
    return s;
}

MStatus writePlug(MPlug& plug, const ManipValue& value) {
    if (value.kind == ManipValue::Kind::Param) {
        if (plug.numChildren() != 2) return MStatus::kInvalidParameter;
        for (unsigned int i = 0; i < 2; ++i) {
            MPlug c = plug.child(i);
            const MStatus s = c.setDouble(value.v[i]);
            if (!s) return s;
        }
        return MStatus::kSuccess;
    }
    if (value.kind == ManipValue::Kind::Point || value.kind == ManipValue::Kind::Vector) {
        if (plug.numChildren() != 3) return MStatus::kInvalidParameter;
        for (unsigned int i = 0; i < 3; ++i) {
            MPlug c = plug.child(i);
            const MStatus s = c.setDouble(value.v[i]);
            if (!s) return s;
        }
        return MStatus::kSuccess;
    }
    if (value.kind == ManipValue::Kind::Flag) return plug.setBool(value.v[0] != 0.0);
    return plug.setDouble(value.v[0]);
}

// Squared distance from p to the line (rayPoint, unit rayDirection).
double rayDistance2(const MPoint& p, const MPoint& rayPoint, const MVector& rayDirection) {
    // Pythagoras without a square root: for p = (3, 4, 0) and a ray from the origin along x, 25 -
    // 9 = 16. A direction that is not of unit length would make the result wrong, so callers
    // normalise first.
    const MVector w = p - rayPoint;
    const double along = w * rayDirection;
    return w * w - along * along;
}

// The surface parameter whose point comes nearest the ray: the best of a grid of samples over the knot
// domain, refined by a shrinking pattern search (clamped to the domain).
MStatus nearestParam(const MObject& surface, const MPoint& rayPoint, const MVector& rayDir, double& u, double& v) {
    MStatus s;
    MFnNurbsSurface fn(surface, &s);
    if (!s) return s;
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    if (!(s = fn.getKnotDomain(u0, u1, v0, v1))) return s;
    const MVector dir = rayDir.normal();
    auto cost = [&](double a, double b, double& out) {
        MPoint p;
        const MStatus r = fn.getPointAtParam(a, b, p);
        out = rayDistance2(p, rayPoint, dir);
        return r;
    };
    // The 17 by 17 samples pick the region to refine, because the pattern search only walks
    // downhill and could settle in a poorer dip of a folded surface. Over a domain of 0 to 4 the
    // samples lie 0.25 apart.
    constexpr int kGrid = 16;
    double best = 0.0;
    bool found = false;
    for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
            const double a = u0 + (u1 - u0) * i / kGrid, b = v0 + (v1 - v0) * j / kGrid;
            double c = 0.0;
            if (!(s = cost(a, b, c))) return s;
            // The first sample is taken whatever its cost, since best starts at 0 and no squared
            // distance would beat that.
            if (!found || c < best) {
                best = c;
                u = a;
                v = b;
                found = true;
            }
        }
    }
    // The search starts with steps of one grid cell and halves them only when none of the four
    // directions helps. A step past the domain's edge is clamped back, so at a border it costs the
    // same as the current point and counts as no improvement. The pass limit bounds the work done
    // per pointer move.
    double du = (u1 - u0) / kGrid, dv = (v1 - v0) / kGrid;
    for (int it = 0; it < 60 && (du > 1e-9 * (1.0 + std::fabs(u1 - u0)) || dv > 1e-9); ++it) {
        bool improved = false;
        const double steps[4][2] = {{du, 0.0}, {-du, 0.0}, {0.0, dv}, {0.0, -dv}};
        for (const auto& st : steps) {
            const double a = std::min(u1, std::max(u0, u + st[0])), b = std::min(v1, std::max(v0, v + st[1]));
            double c = 0.0;
            if (!(s = cost(a, b, c))) return s;
            if (c < best) {
                best = c;
                u = a;
                v = b;
                improved = true;
            }
        }
        if (!improved) {
            du *= 0.5;
            dv *= 0.5;
        }
    }
    return MStatus::kSuccess;
}

}  // namespace

BaseManip::BaseManip(const std::shared_ptr<NodeType>& type, ManipConverter& owner, BaseManipKind kind,
                     std::string name)
    : DagNodeImpl(type), fOwner(&owner), fKind(kind), fName(std::move(name)) {
    // Copied from fName because the parameter has already been moved from.
    this->name = fName;
    // Never inserted into the scene: like a container, it is a node that is held rather than placed.
    state = State::Removed;
}

std::shared_ptr<NodeType> BaseManip::typeOf(BaseManipKind kind) {
    const char* name = "distanceManip";
    switch (kind) {
    case BaseManipKind::Distance: name = "distanceManip"; break;
    case BaseManipKind::Toggle: name = "toggleManip"; break;
    case BaseManipKind::CircleSweep: name = "circleSweepManip"; break;
    case BaseManipKind::PointOnSurface: name = "pointOnSurfaceManip"; break;
    }
    return NodeRegistry::instance().findType(name);
}

// Handles are shared, so a holder can outlive the converter; once detached, their exists() returns
// false.
ManipConverter::~ManipConverter() {
    // Function sets still attached to a child see it gone rather than a dangling converter.
    for (const auto& m : fManips) m->detach();
}

// Returns null once finish has run, or when the node type, the container's node or the link is not
// available. Values are allocated only after the link succeeds, so a refused handle leaves no
// entries in the table.
std::shared_ptr<BaseManip> ManipConverter::add(BaseManipKind kind, const std::string& name) {
    if (fFinished) return nullptr;
    const auto type = BaseManip::typeOf(kind);
    const DagPtr container = dagOf(fContainer.thisMObject());
    if (!type || !container) return nullptr;
    auto manip = std::make_shared<BaseManip>(type, *this, kind, name);
    if (!Dag::link(container, manip)) return nullptr;
    using K = ManipValue::Kind;
    std::vector<K> kinds;
    switch (kind) {
    // start point, direction, distance, current point
    case BaseManipKind::Distance: kinds = {K::Point, K::Vector, K::Number, K::Point}; break;
    // start point, direction, length, toggle
    case BaseManipKind::Toggle: kinds = {K::Point, K::Vector, K::Number, K::Flag}; break;
    // centre, axis, angle, start circle point, end circle point
    case BaseManipKind::CircleSweep: kinds = {K::Point, K::Vector, K::Number, K::Point, K::Point}; break;
    // (u, v)
    case BaseManipKind::PointOnSurface: kinds = {K::Param}; break;
    }
    // The order of kinds is a contract: press and move address values by position, such as v[2]
    // for a distance or an angle. Positions map to table indices, so a toggle added after a first
    // distance handle owns entries 4 to 7.
    for (K k : kinds) manip->values.push_back(addValue(k));
    switch (kind) {
    case BaseManipKind::Distance:
        // Directions need a usable default, because a zero vector has no line or plane to drag
        // along.
        setTriple(fValues[manip->values[1]], 0.0, 1.0, 0.0);
        break;
    case BaseManipKind::Toggle:
        setTriple(fValues[manip->values[1]], 0.0, 1.0, 0.0);
        fValues[manip->values[2]].v[0] = 1.0;
        break;
    case BaseManipKind::CircleSweep:
        setTriple(fValues[manip->values[1]], 0.0, 0.0, 1.0);
        setTriple(fValues[manip->values[3]], 1.0, 0.0, 0.0);
        // The end point equals the start point, which matches the initial angle of 0.
        setTriple(fValues[manip->values[4]], 1.0, 0.0, 0.0);
        break;
    case BaseManipKind::PointOnSurface: break;
    }
    fManips.push_back(manip);
    return manip;
}

// If a name occurs twice, the handle added first is returned.
std::shared_ptr<BaseManip> ManipConverter::find(const std::string& name) const {
    for (const auto& m : fManips)
        if (m->manipName() == name) return m;
    return nullptr;
}

// Entries are only ever appended, so an index stays valid for the converter's life. A pointer
// obtained from value() does not, because growing the vector may move its storage.
unsigned int ManipConverter::addValue(ManipValue::Kind kind) {
    ManipValue v;
    v.kind = kind;
    fValues.push_back(v);
    return static_cast<unsigned int>(fValues.size() - 1);
}

// Only the index and the plug's presence are checked here; a plug whose children do not fit the
// value's kind is reported by the next pull or push.
MStatus ManipConverter::connectDirect(unsigned int valueIndex, const MPlug& plug) {
    if (valueIndex >= fValues.size() || plug.isNull()) return MStatus::kInvalidParameter;
    fDirect.push_back({valueIndex, plug});
    return MStatus::kSuccess;
}

void ManipConverter::addToManip(unsigned int valueIndex, plugToManipConversionCallback callback,
                                bool useVirtual) {
    // An index outside the table, or a conversion with neither a callback nor the virtual method,
    // registers nothing.
    if (valueIndex >= fValues.size() || (!useVirtual && !callback)) return;
    fToManip.push_back({valueIndex, callback, useVirtual});
}

unsigned int ManipConverter::addToPlug(const MPlug& plug, manipToPlugConversionCallback callback,
                                       bool useVirtual) {
    // The entry is stored even without a callback, so the returned index always names this plug;
    // pushToPlugs passes that same index to the conversion.
    fToPlug.push_back({plug, callback, useVirtual});
    return static_cast<unsigned int>(fToPlug.size() - 1);
}

const MPlug* ManipConverter::plug(unsigned int plugIndex) const {
    return plugIndex < fToPlug.size() ? &fToPlug[plugIndex].plug : nullptr;
}

MStatus ManipConverter::finish() {
    // Set before the pull, so the set of handles is closed even if reading the plugs fails.
    fFinished = true;
    return pullFromPlugs();
}

// Stores a conversion's result only if its shape fits the value's kind: simple data for numbers
// and flags, two doubles for a parameter, three for points and vectors. The index is not checked
// here, as addToManip has already refused bad ones.
MStatus ManipConverter::storeManipData(unsigned int valueIndex, const MManipData& data) {
    ManipValue& value = fValues[valueIndex];
    if (data.isSimple()) {
        if (value.kind == ManipValue::Kind::Point || value.kind == ManipValue::Kind::Vector ||
            value.kind == ManipValue::Kind::Param)
            return MStatus::kInvalidParameter;
        value.v[0] = value.kind == ManipValue::Kind::Flag ? (data.asBool() ? 1.0 : 0.0) : data.asDouble();
        return MStatus::kSuccess;
    }
    MFnNumericData numeric(data.asMObject());
    double x = 0.0, y = 0.0, z = 0.0;
    if (value.kind == ManipValue::Kind::Param) {
        if (numeric.numericType() != MFnNumericData::k2Double || !numeric.getData(x, y))
            return MStatus::kInvalidParameter;
        setTriple(value, x, y, 0.0);
        return MStatus::kSuccess;
    }
    if (value.kind == ManipValue::Kind::Number || value.kind == ManipValue::Kind::Flag ||
        numeric.numericType() != MFnNumericData::k3Double || !numeric.getData(x, y, z))
        return MStatus::kInvalidParameter;
    setTriple(value, x, y, z);
    return MStatus::kSuccess;
}

// Direct connections are read first, so conversions run with those values already current. If one
// value has both, the conversion's result is the one that stays.
MStatus ManipConverter::pullFromPlugs() {
    for (const Direct& d : fDirect) {
        const MStatus s = readPlug(d.plug, fValues[d.value]);
        if (!s) return s;
    }
    for (const ToManip& c : fToManip) {
        const MManipData data =
            c.useVirtual ? fContainer.plugToManipConversion(c.value) : (fContainer.*c.callback)(c.value);
        const MStatus s = storeManipData(c.value, data);
        if (!s) return s;
    }
    return MStatus::kSuccess;
}

// The first failure ends the push, and plugs written before it keep their new values.
MStatus ManipConverter::pushToPlugs() {
    for (Direct& d : fDirect) {
        const MStatus s = writePlug(d.plug, fValues[d.value]);
        if (!s) return s;
    }
    for (unsigned int i = 0; i < fToPlug.size(); ++i) {
        ToPlug& c = fToPlug[i];
        // A conversion registered without its callback converts nothing.
        if (!c.useVirtual && !c.callback) continue;
        const MManipData data = c.useVirtual ? fContainer.manipToPlugConversion(i) : (fContainer.*c.callback)(i);
        MStatus s;
        // The result's form decides how it is written: simple data as one double, three doubles
        // child by child into a compound of three, and other data as a whole object.
        if (data.isSimple()) {
            s = c.plug.setDouble(data.asDouble());
        } else if (c.plug.numChildren() == 3) {
            MFnNumericData numeric(data.asMObject());
            double v[3];
            s = numeric.numericType() == MFnNumericData::k3Double ? numeric.getData(v[0], v[1], v[2])
                                                                    : MStatus(MStatus::kInvalidParameter);
            for (unsigned int k = 0; k < 3 && s; ++k) {
                MPlug child = c.plug.child(k);
                s = child.setDouble(v[k]);
            }
        } else {
            s = c.plug.setMObject(data.asMObject());
        }
        if (!s) return s;
    }
    return MStatus::kSuccess;
}

// Treats the ray as an endless line and minimises the distance between the two lines; t is
// measured in lengths of lineDirection. For the y axis through the origin and a ray from (0, 2, 5)
// along (0, 0, -1), d = -2, e = 5 and den = 1, so t = 2.
bool closestOnLine(const MPoint& linePoint, const MVector& lineDirection, const MPoint& rayPoint,
                   const MVector& rayDirection, double& t) {
    const MVector w = linePoint - rayPoint;
    const double a = lineDirection * lineDirection, b = lineDirection * rayDirection,
                 c = rayDirection * rayDirection, d = lineDirection * w, e = rayDirection * w;
    const double den = a * c - b * b;
    // den is a * c times the squared sine of the angle between the lines, so scaling the limit by
    // a * c makes the parallel test independent of vector lengths. A zero direction on either side
    // also ends here.
    if (a <= 0.0 || std::fabs(den) <= 1e-12 * a * c) return false;
    t = (b * e - c * d) / den;
    return true;
}

MStatus ManipConverter::press(BaseManip& handle, const MPoint& rayPoint, const MVector& rayDirection) {
    if (!fFinished || handle.owner() != this) return MStatus::kInvalidParameter;
    // Plugs may have changed since the last drag, so the gesture starts from their present values.
    MStatus s = pullFromPlugs();
    if (!s) return s;
    // Has to be set before move is called below, since move works on fActive.
    fActive = &handle;
    const auto& v = handle.values;
    switch (handle.kind()) {
    case BaseManipKind::Distance: {
        // Value and line parameter at the press are kept together so that the drag is relative:
        // grabbing the handle off its exact position does not make the distance jump.
        fPressValue = fValues[v[2]].v[0];
        if (!closestOnLine(asPoint(fValues[v[0]]), asVector(fValues[v[1]]).normal(), rayPoint, rayDirection,
                           fPressParam)) {
            fActive = nullptr;
            return MStatus::kFailure;
        }
        return MStatus::kSuccess;
    }
    case BaseManipKind::Toggle:
        // A click flips the switch; drags do nothing more.
        fValues[v[3]].v[0] = fValues[v[3]].v[0] != 0.0 ? 0.0 : 1.0;
        return pushToPlugs();
    case BaseManipKind::CircleSweep:
    // These two follow the pointer absolutely, so the press itself already moves the handle.
    case BaseManipKind::PointOnSurface:
        return move(rayPoint, rayDirection);
    }
    return MStatus::kFailure;
}

// Needs an active handle; press, drag and release each make sure of one before calling.
MStatus ManipConverter::move(const MPoint& rayPoint, const MVector& rayDirection) {
    const auto& v = fActive->values;
    switch (fActive->kind()) {
    case BaseManipKind::Distance: {
        const MVector dir = asVector(fValues[v[1]]).normal();
        double t = 0.0;
        if (!closestOnLine(asPoint(fValues[v[0]]), dir, rayPoint, rayDirection, t)) return MStatus::kFailure;
        // A scaling of 0 counts as 1, which keeps the division below defined.
        const double scaling = fActive->scaling != 0.0 ? fActive->scaling : 1.0;
        // With a press value of 5, a press parameter of 2, t = 6 and scaling 2, the distance
        // becomes 5 + 4 / 2 = 7 and the current point lies 14 along the direction from the start.
        const double distance = fPressValue + (t - fPressParam) / scaling;
        fValues[v[2]].v[0] = distance;
        const MPoint current = asPoint(fValues[v[0]]) + dir * (distance * scaling);
        setTriple(fValues[v[3]], current.x, current.y, current.z);
        break;
    }
    case BaseManipKind::Toggle:
        // Returns before the push at the end, as the press has already written the flipped flag.
        return MStatus::kSuccess;
    case BaseManipKind::CircleSweep: {
        const MPoint centre = asPoint(fValues[v[0]]);
        const MVector axis = asVector(fValues[v[1]]).normal();
        const double denom = rayDirection * axis;
        // A ray parallel to the circle's plane never meets it at a single point.
        if (std::fabs(denom) < 1e-12) return MStatus::kFailure;
        const double t = ((centre - rayPoint) * axis) / denom;
        const MPoint hit = rayPoint + rayDirection * t;
        const MVector from = asPoint(fValues[v[3]]) - centre;
        const MVector to = hit - centre;
        // With either vector of zero length there is no direction to measure an angle from.
        if (from.length() <= 0.0 || to.length() <= 0.0) return MStatus::kFailure;
        // Measured afresh from the start point on each move, so it holds no count of full turns.
        const double angle = angleAbout(from, to, axis);
        fValues[v[2]].v[0] = angle;
        // The end point keeps the start point's radius: a start 2 from the centre and a hit 5 away
        // give an end 2 away.
        const MPoint end = centre + to.normal() * from.length();
        setTriple(fValues[v[4]], end.x, end.y, end.z);
        break;
    }
    case BaseManipKind::PointOnSurface: {
        // The handle sits where the pointer's ray passes nearest the surface.
        if (fActive->surface.isNull()) return MStatus::kFailure;
        MStatus s;
        const MObject surface = fActive->surface.asMObject(&s);
        if (!s) return s;
        // The ray in the manipulator's own space, where its surface lies.
        const MMatrix toLocal = worldMatrix(*fActive).inverse();
        double u = 0.0, w = 0.0;
        // The point takes the matrix's translation and the vector does not. A scaled matrix can
        // change the direction's length, which nearestParam allows for by normalising it.
        if (!(s = nearestParam(surface, rayPoint * toLocal, rayDirection * toLocal, u, w))) return s;
        fValues[v[0]].v[0] = u;
        fValues[v[0]].v[1] = w;
        break;
    }
    }
    return pushToPlugs();
}

// Looks the handle up among its own to get the shared pointer a path is built from; a handle of
// another converter gets the identity.
MMatrix ManipConverter::worldMatrix(const BaseManip& manip) const {
    for (const auto& m : fManips)
        if (m.get() == &manip) return ApiAccess::path({m}).inclusiveMatrix();
    return MMatrix();
}

// A plug registered in both lists, or twice in one, appears once for each registration.
std::vector<MPlug> ManipConverter::plugs() const {
    std::vector<MPlug> out;
    for (const Direct& d : fDirect) out.push_back(d.plug);
    for (const ToPlug& t : fToPlug) out.push_back(t.plug);
    return out;
}

MStatus ManipConverter::drag(const MPoint& rayPoint, const MVector& rayDirection) {
    if (!fActive) return MStatus::kInvalidParameter;
    return move(rayPoint, rayDirection);
}

MStatus ManipConverter::release(const MPoint& rayPoint, const MVector& rayDirection) {
    if (!fActive) return MStatus::kInvalidParameter;
    const MStatus s = move(rayPoint, rayDirection);
    // Cleared even when the last move fails, so a further drag needs a new press.
    fActive = nullptr;
    return s;
}

}  // namespace MayaInternal
