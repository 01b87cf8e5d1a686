#pragma once

// The per-element maths of the comb tool: the brush weight of an element at a screen offset from the
// cursor, the strength curve of the pulling actions, the weighting along a strand, the blend towards a
// target, the length restoration after a step and the Mess action's keyed random offsets.

#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>

namespace YMavoStrandCombing {

enum Action { Comb = 0, Gel, Blow, Mess, Puff, Crush, Pinch, Spread };
enum Pull { Both = 0, Front, Back };

/// The brush of one step, in pixels.
struct Brush {
    float radius = 50.0f;
    float fallOff = 0.0f;
    int pullMode = Both;
    int elementMode = 0;
    /// Below this the second factor of an element in the fall-off band skips it (1e-7 strands, 1e-5 curves).
    float minimumFactor = 1e-7f;
    /// Strands take only element mode 1 as "every element"; curves any mode other than 0.
    bool anyElementModeIsFull = false;
};

/// The weight g and the second factor a (Pinch and Spread) of an element; `use` false skips the element.
struct ElementWeight {
    bool use = false;
    float g = 0.0f;
    float a = 0.0f;
};

/// The weight of an element whose screen position lies at `diff` from the cursor, with `delta` the stroke's
/// smoothed direction (pull modes compare their dot product).
ElementWeight elementWeight(const Brush& brush, const Yvec2<double>& diff, const Yvec2<float>& delta);

/// 0.1 s up to s = 1, then 0.9 (s - 1) + 0.1.
float strengthCurve(float strength);

/// The action's factor applied to g (before the along-curve weighting).
float actionWeight(int action, float strength, float g, float a);

/// (i / (N - 1))^P for P > 1e-7, (1 - i / (N - 1))^(-P) for P < -1e-7, else 1.
float alongCurveFactor(std::size_t i, std::size_t count, float exponent);

/// q g + p (1 - g), per component in single precision.
Yvec3<float> blend(const Yvec3<float>& q, const Yvec3<float>& p, float g);

/// Restores each segment's length from the reference copy, walking from vertex 1 with the already corrected
/// previous vertex.
void preserveLength(Yvec3<float>* points, const Yvec3<float>* reference, std::size_t count);

/// The Mess action's offset of one element in one step: a point of the disc of radius `outer` pixels, drawn
/// from a hash of strand, vertex and step, so that results do not depend on the thread that combs it.
Yvec2<double> messOffset(std::uint64_t strand, std::uint64_t vertex, std::uint64_t step, float outer);

}  // namespace YMavoStrandCombing
