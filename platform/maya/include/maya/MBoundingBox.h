#pragma once
// Axis-aligned box; a default box is empty until a point is added.
#include <maya/MApiNamespace.h>
#include <maya/MPoint.h>

namespace MayaInternal {
struct ApiAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMatrix;

class MBoundingBox {
public:
    MBoundingBox() = default;
    MBoundingBox(const MPoint& corner1, const MPoint& corner2);

    void clear();
    void transformUsing(const MMatrix& m);
    void expand(const MPoint& p);
    void expand(const MBoundingBox& b);
    bool contains(const MPoint& p) const;
    bool intersects(const MBoundingBox& b, double tolerance = 0.0) const;
    double width() const { return fEmpty ? 0 : fMax.x - fMin.x; }
    double height() const { return fEmpty ? 0 : fMax.y - fMin.y; }
    double depth() const { return fEmpty ? 0 : fMax.z - fMin.z; }
    MPoint center() const;
    MPoint min() const { return fMin; }
    MPoint max() const { return fMax; }

private:
    friend struct MayaInternal::ApiAccess;
    MPoint fMin, fMax;
    bool fEmpty = true;
};

OPENMAYA_NAMESPACE_CLOSE
