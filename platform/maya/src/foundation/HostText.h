#pragma once
// The host's own code keeps its text in std::string; the API string is made from it here, since MString has
// no std::string constructor (as in the SDK).
#include <maya/MString.h>

#include <string>

namespace MayaInternal {

inline MString toMString(const std::string& text) {
    return MString(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace MayaInternal
