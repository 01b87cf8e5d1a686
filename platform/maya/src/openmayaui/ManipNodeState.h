#pragma once
// The host's side of a plug-in manipulator node: its values and their plugs, its GL names, the active
// handle and the pointer positions of the event being handled.
#include <maya/MPlug.h>
#include <maya/MPxManipulatorNode.h>

#include <string>
#include <vector>

namespace MayaInternal {

struct ManipNodeState {
    struct Value {
        std::string name;
        bool triple = false;
        double current[3] = {0.0, 0.0, 0.0};
        // The value when the active handle was pressed.
        double previous[3] = {0.0, 0.0, 0.0};
    };
    struct Connection {
        MPlug plug;
        int value;
    };
    std::vector<Value> values;
    std::vector<Connection> connections;
    bool finished = false;
    bool moveRegistered = false;
    MGLuint firstHandle = 0;
    MGLuint active = 0;
    bool hasActive = false;
    unsigned int view = 0;
    short x = 0, y = 0, downX = 0, downY = 0, upX = 0, upY = 0;

    MStatus pull();
    MStatus push();
};

struct ManipNodeAccess {
    static ManipNodeState& state(MPxManipulatorNode& node) { return *node.fState; }
};

}  // namespace MayaInternal
