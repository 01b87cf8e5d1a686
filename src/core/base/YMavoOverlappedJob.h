#pragma once
// One piece of core work run beside the calling thread: the caller starts it, goes on with work of
// its own that shares no data with it (the host's evaluation, which must stay on the calling thread),
// and waits for it before it touches what the job writes.

#include <exception>
#include <functional>
#include <memory>

class YMavoOverlappedJob {
public:
    YMavoOverlappedJob() = default;
    /// Waits for a job still running; what it threw is dropped.
    ~YMavoOverlappedJob();
    YMavoOverlappedJob(const YMavoOverlappedJob&) = delete;
    YMavoOverlappedJob& operator=(const YMavoOverlappedJob&) = delete;

    /// With `beside`, hands `job` to the process's helper thread and returns at once. The job runs
    /// here and now instead (and has ended on return) without `beside`, when the helper is busy with
    /// another job, when a job of this object has not been waited for, or in a child process forked
    /// after the helper was made. A job that sets up threads of its own (an OpenMP team) takes the
    /// count the caller asks for: the helper's settings are not the caller's.
    void start(std::function<void()> job, bool beside);
    /// Returns once the job started last has ended, and rethrows what it threw; at once when none runs.
    void wait();
    /// Returns once the job started last has ended, keeping what it threw for wait; never throws.
    void settle() noexcept;
    /// True from a start that handed the job to the helper until the wait after it.
    bool pending() const { return static_cast<bool>(m_state); }

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::exception_ptr m_inlineError;
};
