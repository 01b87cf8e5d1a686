#include "YMavoOverlappedJob.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct YMavoOverlappedJob::State {
    std::function<void()> job;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
};

namespace {

// One thread for the whole process, made on first use and kept, so that the threads a job sets up
// (an OpenMP team) stay alive between jobs, as the calling thread's do between its parallel regions.
class Helper {
public:
    static Helper& instance() {
        // A child forked after the helper was made runs this destructor too when it exits: there the
        // helper is left alone, as the thread that waits on its condition and may hold its mutex is
        // not in the child (destroying the condition would wait for that waiter forever).
        struct Owner {
            Helper* helper = new Helper;
            ~Owner() {
                if (getpid() == helper->m_process) delete helper;
            }
        };
        static Owner owner;
        return *owner.helper;
    }

    // False when the helper is busy, or when this is a child process forked after the helper was
    // made (the child has no such thread, and a job handed to it would never end).
    bool take(const std::shared_ptr<YMavoOverlappedJob::State>& state) {
        if (getpid() != m_process) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_job || m_stopping) return false;
        m_job = state;
        m_wake.notify_one();
        return true;
    }

    ~Helper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    Helper() : m_process(getpid()), m_thread([this] { loop(); }) {}

    void loop() {
        for (;;) {
            std::shared_ptr<YMavoOverlappedJob::State> state;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_job || m_stopping; });
                if (!m_job) return;
                state = m_job;
            }
            try {
                state->job();
            } catch (...) {
                state->error = std::current_exception();
            }
            state->job = nullptr;
            // Free before the waiter hears of the end, so that a job started right after it runs here too.
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_job.reset();
            }
            // The job's owner holds the state until it sees the job done, so this thread lets go of
            // its reference first and, once it has said so, touches the state no more (the wake-up
            // is sent under the lock for that reason). When the wait returns, nothing here holds the
            // state: a process forked then inherits no state that only this thread, which the
            // child does not have, would free.
            YMavoOverlappedJob::State* const ended = state.get();
            state.reset();
            std::lock_guard<std::mutex> lock(ended->mutex);
            ended->done = true;
            ended->ended.notify_all();
        }
    }

    const pid_t m_process;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<YMavoOverlappedJob::State> m_job;
    bool m_stopping = false;
    std::thread m_thread;  // last: it starts once everything it uses is made
};

}  // namespace

YMavoOverlappedJob::~YMavoOverlappedJob() {
    try {
        wait();
    } catch (...) {
    }
}

void YMavoOverlappedJob::start(std::function<void()> job, bool beside) {
    if (beside && !m_state && !m_inlineError) {
        auto state = std::make_shared<State>();
        state->job = std::move(job);
        if (Helper::instance().take(state)) {
            m_state = std::move(state);
            return;
        }
        job = std::move(state->job);
    }
    try {
        job();
    } catch (...) {
        if (!m_inlineError) m_inlineError = std::current_exception();
    }
}

void YMavoOverlappedJob::settle() noexcept {
    if (!m_state) return;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->ended.wait(lock, [this] { return m_state->done; });
}

void YMavoOverlappedJob::wait() {
    std::exception_ptr error;
    if (m_state) {
        settle();
        error = m_state->error;
        m_state.reset();
    }
    if (!error) std::swap(error, m_inlineError);
    m_inlineError = nullptr;
    if (error) std::rethrow_exception(error);
}
