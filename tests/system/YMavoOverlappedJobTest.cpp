// A job started beside the calling thread runs while the caller works, on another thread; where it
// cannot (not asked, helper busy, a job of the same object not waited for, a forked child) it runs
// on the calling thread before start returns. What a job throws reaches wait.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "YMavoOverlappedJob.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to ten seconds for `flag`; true when it was set.
bool awaitFlag(const std::atomic<bool>& flag) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (!flag.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(50));
    return flag.load();
}

TEST(YMavoOverlappedJobTest, AJobStartedBesideRunsOnAnotherThreadWhileTheCallerWorks) {
    for (int round = 0; round < 3; ++round) {
        YMavoOverlappedJob job;
        std::atomic<bool> callerWorked{false}, sawCaller{false};
        std::thread::id ranOn;
        job.start(
            [&] {
                ranOn = std::this_thread::get_id();
                // The job cannot end before the caller's own work, done after start returned.
                sawCaller = awaitFlag(callerWorked);
            },
            true);
        EXPECT_TRUE(job.pending());
        callerWorked = true;
        job.wait();
        EXPECT_FALSE(job.pending());
        EXPECT_TRUE(sawCaller) << "round " << round << ": the job ran before the caller went on";
        EXPECT_NE(ranOn, std::this_thread::get_id());
        // Nothing is left to wait for.
        job.wait();
    }
}

TEST(YMavoOverlappedJobTest, JobsThatCannotRunBesideRunOnTheCallingThreadBeforeStartReturns) {
    enum class Case { NotAsked, HelperBusy, OwnJobNotWaitedFor };
    for (const Case c : {Case::NotAsked, Case::HelperBusy, Case::OwnJobNotWaitedFor}) {
        SCOPED_TRACE(int(c));
        YMavoOverlappedJob blocker, job;
        std::atomic<bool> release{false};
        const auto blocking = [&] { awaitFlag(release); };
        if (c == Case::HelperBusy) blocker.start(blocking, true);
        if (c == Case::OwnJobNotWaitedFor) job.start(blocking, true);
        bool ran = false;
        std::thread::id ranOn;
        job.start(
            [&] {
                ran = true;
                ranOn = std::this_thread::get_id();
            },
            c != Case::NotAsked);
        EXPECT_TRUE(ran) << "the job had not run when start returned";
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        release = true;
        blocker.wait();
        job.wait();
        EXPECT_FALSE(job.pending());
    }
}

TEST(YMavoOverlappedJobTest, WhatAJobThrowsReachesWaitOnceAndSettleKeepsItForWait) {
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside);
        YMavoOverlappedJob job;
        job.start([] { throw std::runtime_error("the job's fault"); }, beside);
        job.settle();
        job.settle();
        try {
            job.wait();
            ADD_FAILURE() << "wait did not rethrow";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the job's fault");
        }
        EXPECT_NO_THROW(job.wait());
        // The object takes jobs again.
        bool ran = false;
        job.start([&] { ran = true; }, beside);
        job.wait();
        EXPECT_TRUE(ran);
    }
}

TEST(YMavoOverlappedJobTest, DestroyingTheObjectWaitsForItsJob) {
    std::atomic<bool> ended{false};
    {
        YMavoOverlappedJob job;
        job.start(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ended = true;
            },
            true);
    }
    EXPECT_TRUE(ended);
}

TEST(YMavoOverlappedJobTest, AChildForkedAfterTheHelperWasMadeRunsItsJobsItself) {
    YMavoOverlappedJob first;
    first.start([] {}, true);
    first.wait();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without the helper thread a job handed to it would never end: the alarm ends the child.
        alarm(20);
        YMavoOverlappedJob job;
        bool ran = false;
        job.start([&] { ran = true; }, true);
        const bool inlineRun = ran && !job.pending();
        job.wait();
        _exit(inlineRun ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child handed its job to a helper it does not have";
}

// A child that ends the ordinary way runs the static destructors: the helper's must not wait for a
// thread the child never had, nor for a lock that thread held when the parent forked.
TEST(YMavoOverlappedJobTest, AForkedChildThatExitsNormallyIsNotHeldByTheHelper) {
    for (const bool forkDuringJob : {false, true}) {
        SCOPED_TRACE(forkDuringJob);
        YMavoOverlappedJob first;
        first.start([] {}, true);
        first.wait();
        std::atomic<bool> inJob{false}, release{false};
        YMavoOverlappedJob running;
        if (forkDuringJob) {
            running.start(
                [&] {
                    inJob = true;
                    awaitFlag(release);
                },
                true);
            ASSERT_TRUE(awaitFlag(inJob));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            // exit, not _exit: the static destructors run.
            std::exit(0);
        }
        release = true;
        running.wait();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << "the child hung at exit (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
