#ifndef USDSIM_TEST_VALUES_H
#define USDSIM_TEST_VALUES_H

// Test control for the USD host layer: short ways to write the token and path lists that tests
// compare against. Host code never includes this.

#include <pxr/base/tf/token.h>
#include <pxr/usd/sdf/path.h>

#include <initializer_list>

namespace usdsim {

inline PXR_NS::TfTokenVector Tokens(std::initializer_list<const char *> names) {
    PXR_NS::TfTokenVector out;
    for (const char *n : names)
        out.emplace_back(n);
    return out;
}

inline PXR_NS::SdfPathVector Paths(std::initializer_list<const char *> texts) {
    PXR_NS::SdfPathVector out;
    for (const char *t : texts)
        out.emplace_back(t);
    return out;
}

}  // namespace usdsim

#endif
