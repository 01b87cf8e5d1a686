#pragma once
// What the interface sees of MComputation: the begin and end calls in order, and an interrupt the user
// has asked for (Escape) that the next interruptable computation's check answers.
#include <mutex>
#include <string>
#include <vector>

namespace MayaInternal {

struct ComputationState {
    static ComputationState& instance() {
        static ComputationState* state = new ComputationState;
        return *state;
    }
    std::mutex lock;
    std::vector<std::string> calls;
    bool interruptRequested = false;
    int running = 0;
    void record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    void reset() {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
        interruptRequested = false;
        running = 0;
    }
};

}  // namespace MayaInternal
