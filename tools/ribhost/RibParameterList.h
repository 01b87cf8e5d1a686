#pragma once
// RIB text of a RenderMan parameter list: each parameter as its quoted inline declaration and a
// bracketed array of exactly the values its declaration calls for on a given primitive.
#include <string>

class ymsRmanTokenStorage;

namespace ribhost {

/// How many values a primitive takes per storage class (a constant parameter always takes one).
struct PrimitiveCounts {
    unsigned uniform = 1;
    unsigned varying = 1;
    unsigned vertex = 1;
    unsigned faceVarying = 1;
};

/// Appends `"<declaration>" [values...]` for every parameter of `storage` to `rib`. False, with
/// `error` naming the parameter and `rib` unchanged, when a declaration is not an inline
/// declaration ("[class] type[[n]] name", class uniform when left out), or when the values the
/// parameter holds are not exactly as many as its class, array size and type need.
bool writeParameterList(const ymsRmanTokenStorage& storage, const PrimitiveCounts& counts, std::string& rib,
                        std::string& error);

}  // namespace ribhost
