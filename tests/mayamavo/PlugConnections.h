#pragma once
// The names of the plugs connected to a plug, for checks on connections.

#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <string>
#include <vector>

namespace mavotest {

inline std::vector<std::string> connectedNames(const MPlug& plug, bool asDestination) {
    MPlugArray connected;
    plug.connectedTo(connected, asDestination, !asDestination);
    std::vector<std::string> out;
    for (unsigned i = 0; i < connected.length(); ++i) out.push_back(connected[i].name().asChar());
    return out;
}
/// The plugs feeding the plug.
inline std::vector<std::string> sourcesOf(const MPlug& plug) { return connectedNames(plug, true); }
/// The plugs the plug feeds.
inline std::vector<std::string> destinationsOf(const MPlug& plug) { return connectedNames(plug, false); }

}  // namespace mavotest
