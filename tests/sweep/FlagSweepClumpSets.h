// What the flag sweep's clump set commands leave on the scene, and whether a set id typed to one of them did
// what the id names: the sets' curves and their groups, the clump tool node's inputs and the fur's mask, read
// before and after the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sweep {

// The scene's clump curve set node (the sweep's scene has one) and what hangs on it.
struct ClumpSetState {
    std::string setNode;  // empty when the scene has no set node
    // Each set group's set id and name, and the curve shapes each set's element of setIDs feeds, in
    // connection order.
    std::map<int, std::string> groups;
    std::map<int, std::vector<std::string>> curves;
    // Each curve shape's transform's parent (a set group, or the world: "").
    std::map<std::string, std::string> parentOf;
    std::size_t sceneCurves = 0;  // every curve shape of the scene, in a set or not
    unsigned toolInputs = 0;      // the tool node's inputClumpCurve elements with a connection
    bool useMask = false;
    std::vector<int> mask;
};

ClumpSetState clumpSetState();

// What is wrong with what `flag` (its long name) did with set id `id`, given whether its line succeeded and
// the state before and after it; empty when it did what the id names. An id naming a set must be taken and
// act on that set alone; any other id must leave the sets, their curves and the mask as they were.
std::string setIdVerdict(const std::string& flag, long long id, bool ran, const ClumpSetState& before,
                         const ClumpSetState& after);

}  // namespace sweep
