#include "YmMavoToolNoise.h"

#include "YNoiseField.h"

#include <memory>

namespace {
std::unique_ptr<YNoiseField3D> s_lattice;
}  // namespace

namespace YmMavoToolNoise {

void create() {
    if (!s_lattice) s_lattice = std::make_unique<YNoiseField3D>(-1, 256);
}

void destroy() { s_lattice.reset(); }

const YNoiseField3D* lattice() { return s_lattice.get(); }

}  // namespace YmMavoToolNoise
