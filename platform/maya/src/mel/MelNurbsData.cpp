#include "MelNurbsData.h"

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <cmath>
#include <memory>

#include "MelCommandArgs.h"
#include "MelValueReader.h"
#include "detail/Access.h"
#include "detail/GeometryData.h"
#include "detail/Nurbs.h"

namespace MayaInternal {
namespace mel {

namespace {

class NurbsWords {
public:
    NurbsWords(const std::vector<ScriptValue>& values, size_t first, const std::string& name, Position pos)
        : fIn(values, first, name, pos), fName(name), fPos(pos) {}

    int whole(int low, int high) {
        const double x = fIn.number();
        if (x != std::floor(x) || x < low || x > high)
            throw MelError{fPos, "Bad value " + std::to_string(x) + " in the geometry of " + fName};
        return static_cast<int>(x);
    }
    // The file's form (0 open, 1 closed, 2 periodic) as the function sets number it.
    int form() { return whole(0, 2) + 1; }
    bool flag() {
        const ScriptValue& v = fIn.next();
        const std::string w = v.asString();
        if (w == "yes" || w == "true" || w == "on" || w == "1") return true;
        if (w == "no" || w == "false" || w == "off" || w == "0") return false;
        throw MelError{fPos, "Bad value " + w + " in the geometry of " + fName};
    }
    double number() {
        const double x = fIn.number();
        if (!std::isfinite(x)) throw MelError{fPos, "Bad value in the geometry of " + fName};
        return x;
    }
    std::vector<double> knots() {
        const size_t n = fIn.count();
        std::vector<double> out;
        for (size_t k = 0; k < n; ++k) out.push_back(number());
        return out;
    }
    std::vector<MPoint> points(size_t count, bool twoD, bool rational) {
        std::vector<MPoint> out;
        for (size_t k = 0; k < count; ++k) {
            MPoint p;
            p.x = number();
            p.y = number();
            p.z = twoD ? 0.0 : number();
            p.w = rational ? number() : 1.0;
            if (rational && p.w <= 0) throw MelError{fPos, "A CV weight of " + fName + " is not positive"};
            out.push_back(p);
        }
        return out;
    }
    size_t count() { return fIn.count(); }
    void finish() {
        if (!fIn.done()) throw MelError{fPos, "Too many values for " + fName};
    }
    [[noreturn]] void fail(const std::string& why) { throw MelError{fPos, "The geometry of " + fName + ": " + why}; }

private:
    ValueReader fIn;
    std::string fName;
    Position fPos;
};

std::shared_ptr<DataObject> readCurve(NurbsWords& w) {
    auto data = std::make_shared<CurveData>();
    CurveGeom& c = data->geom;
    c.degree = w.whole(1, nurbs::kMaxDegree);
    const int spans = w.whole(1, 10000000);
    c.form = w.form();
    c.rational = w.flag();
    const int dimension = w.whole(2, 3);
    c.twoD = dimension == 2;
    c.knots = w.knots();
    const size_t numCVs = w.count();
    if (numCVs != static_cast<size_t>(spans) + static_cast<size_t>(c.degree))
        w.fail("its spans and CV count do not agree");
    if (c.knots.size() != numCVs + static_cast<size_t>(c.degree) - 1)
        w.fail("it needs " + std::to_string(numCVs + c.degree - 1) + " knots");
    c.cvs = w.points(numCVs, c.twoD, c.rational);
    w.finish();
    const std::string why = nurbs::checkCurve(c.cvs, c.knots, c.degree, c.form);
    if (!why.empty()) w.fail(why);
    return data;
}

std::shared_ptr<DataObject> readSurface(NurbsWords& w) {
    auto data = std::make_shared<SurfaceData>();
    SurfaceGeom& s = data->geom;
    s.degreeU = w.whole(1, nurbs::kMaxDegree);
    s.degreeV = w.whole(1, nurbs::kMaxDegree);
    s.formU = w.form();
    s.formV = w.form();
    s.rational = w.flag();
    s.knotsU = w.knots();
    s.knotsV = w.knots();
    if (s.knotsU.size() < static_cast<size_t>(s.degreeU) * 2 || s.knotsV.size() < static_cast<size_t>(s.degreeV) * 2)
        w.fail("too few knots for its degrees");
    s.numU = static_cast<int>(s.knotsU.size()) - s.degreeU + 1;
    s.numV = static_cast<int>(s.knotsV.size()) - s.degreeV + 1;
    const size_t numCVs = w.count();
    if (numCVs != static_cast<size_t>(s.numU) * static_cast<size_t>(s.numV))
        w.fail("it needs " + std::to_string(static_cast<size_t>(s.numU) * s.numV) + " CVs");
    s.cvs = w.points(numCVs, false, s.rational);
    w.finish();
    const std::string why = nurbs::checkSurface(s);
    if (!why.empty()) w.fail(why);
    return data;
}

}  // namespace

void setNurbsData(const std::string& name, const std::string& type, const std::vector<ScriptValue>& values,
                  size_t first, Position pos) {
    MPlug plug = findPlugByName(name, pos);
    NurbsWords words(values, first, name, pos);
    const std::shared_ptr<DataObject> data = type == "nurbsCurve" ? readCurve(words) : readSurface(words);
    MObject node = plug.node();
    const bool shape = node.hasFn(type == "nurbsCurve" ? MFn::kNurbsCurve : MFn::kNurbsSurface);
    if (shape && MFnAttribute(plug.attribute()).name() == "cached")
        plug = MFnDependencyNode(node).findPlug("create", true);
    if (plug.isFreeToChange() != MPlug::kFreeToChange)
        throw MelError{pos, "The attribute '" + name + "' is locked or connected and cannot be modified."};
    auto mod = std::make_unique<MDGModifier>();
    mod->newPlugValue(plug, ApiAccess::object(data));
    commitModifier(std::move(mod), pos, "setAttr: could not set " + name);
}

}  // namespace mel
}  // namespace MayaInternal
