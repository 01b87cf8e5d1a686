#pragma once
// The map from world space into a groom's own space, shared by the guide curves' pose operations.

#include <orvo/Yhmat3.h>
#include <orvo/Ymat3.h>
#include <orvo/Yvec3.h>

namespace YMavoGuideCurveInternal {

/// p -> p · linear + translation in single precision: the inverse of the groom's surface
/// transformation, worked out in double precision and then narrowed.
struct FurSpaceMap {
    Ymat3<float> linear;
    Yvec3<float> translation;

    explicit FurSpaceMap(const Yhmat3<double>& furToWorld) {
        const Ymat3<double> r = furToWorld.linear();
        const double w = furToWorld(3, 3);
        const Yvec3<double> t(furToWorld(3, 0) / w, furToWorld(3, 1) / w, furToWorld(3, 2) / w);
        Ymat3<double> rInv;
        rInv.assign_inverse(r);
        const Yvec3<double> tInv = -(t * rInv);
        for (int i = 0; i < 9; ++i) linear.m[i] = static_cast<float>(rInv.m[i]);
        translation =
            Yvec3<float>(static_cast<float>(tInv.x), static_cast<float>(tInv.y), static_cast<float>(tInv.z));
    }
    Yvec3<float> operator()(const Yvec3<float>& p) const {
        const float* a = linear.m;
        return Yvec3<float>(p.x * a[0] + p.y * a[3] + p.z * a[6] + translation.x,
                            p.x * a[1] + p.y * a[4] + p.z * a[7] + translation.y,
                            p.x * a[2] + p.y * a[5] + p.z * a[8] + translation.z);
    }
};

}  // namespace YMavoGuideCurveInternal
