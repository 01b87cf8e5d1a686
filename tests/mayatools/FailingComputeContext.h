#pragma once
// Test control: makes the session's GL context fail the strands' compute work while one of these lives, in
// one of the two ways a real context fails it. The test executable's definitions of glDispatchCompute,
// glGetIntegeri_v and glGetInteger64v come before the OpenGL library's (as the call recorder's do) and
// forward to it; with no control alive they change nothing.

namespace tooltest {

enum class ComputeFailure {
    // Each compute dispatch asks for one work group more along x than the context runs, so the context
    // itself refuses it with GL_INVALID_VALUE, as it refuses a groom's dispatch past its work-group count.
    RefusedDispatch,
    // The context answers a work-group count of 1 and a storage block of 64 bytes: no dispatch of whole
    // strands fits within its limits.
    TinyLimits,
};

const char* nameOf(ComputeFailure failure);

class FailingComputeContext {
public:
    explicit FailingComputeContext(ComputeFailure failure);
    ~FailingComputeContext();
    FailingComputeContext(const FailingComputeContext&) = delete;
    FailingComputeContext& operator=(const FailingComputeContext&) = delete;
    /// The dispatches refused and the limits answered small since this control began.
    int refusals() const;
};

}  // namespace tooltest
