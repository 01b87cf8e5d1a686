// Every numeric attribute of every node type ymMavo registers, typed by a user: each set alone, on a small
// scene, to its minimum, its maximum, 0, -1, the largest value its type holds and NaN where the type takes
// one, then every output of the node pulled (compute, the viewport draw, the MtoA exports and the render
// procedural they feed, the RenderMan RIB export and the procedural its archive feeds, the maya-usd export,
// the Alembic export, the baked debris meshes). Then the combinations users reported.
// Each value runs in a child process under an address-space limit and a time limit, many at once; the
// sweep fails on a crash, an abort, an exception out of a command or a compute, a timeout, running out of
// memory or a point that is not finite, and writes its table into the build folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "SweepCases.h"

namespace sweep {
const std::vector<OpenCase> kOpenCases = {};
}  // namespace sweep

namespace {

using namespace sweep;

// ---- The parent. ----

// One child's work: values [next, settings.size()) of one job.
struct Job {
    Subject subject;
    std::vector<Setting> settings;
    std::vector<Outcome> outcomes;
    double cpuBound = kCpuSecondsPerValue;  // the processor time each of its values may take
};

struct Running {
    pid_t pid = -1;
    int fd = -1;
    std::size_t job = 0;
    std::size_t current = 0;
    bool begun = false;
    std::chrono::steady_clock::time_point since;
    double cpuSince = 0.0;  // the child's processor time when its current value began
    std::string buffer;
};

// A child's processor time so far, every thread's: user and system time from /proc, in seconds.
double processorSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name is in parentheses and may hold spaces; the fields after it are counted from its end.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0.0, stime = 0.0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void limitChild() {
    // The plug-in's banner and the host's echo of each child would bury the table.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
#ifndef SWEEP_UNDER_ASAN
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
#endif
    // Each child draws and evaluates on the calling thread and a few more: many children run at once.
    setenv("OMP_NUM_THREADS", "2", 1);
    // The OpenMP runtime read its environment when the parent loaded it: a child's team is set here.
    omp_set_num_threads(2);
    setenv("LP_NUM_THREADS", "0", 1);
}

// The values users typed together, each combination on the scene its nodes live in.
std::vector<Job> combinations() {
    const auto on = [](const char* node, const char* attribute, double value) {
        Attribute a;
        a.name = attribute;
        a.kind = Kind::Double;
        return Assignment{node, a, Value{"", numberText(value, a.kind), false}};
    };
    const Subject braid{"ymBraidCore", Scene::Braid, "braidShape", false};
    const Subject fur{"ymMavoFurNode", Scene::Fur, "furShape", false};
    // A braid node on a curve of the fur's scene, as ymMavoBraid makes it (its values set on the node made).
    const Subject braidNode{"ymMavoBraidNode", Scene::Fur, "", false};
    // Each on a child of its own: these are the ones that take long when they are not refused. Each is there
    // for the warning (or the refusal) it names, and fails when that did not come.
    const std::string fibersLeftOut = "its fibers are left out";
    // The node's own words for it (the fiber export's say "for the export's braids together").
    const std::string viewFibersLeftOut = "this process may still take; its fibers are left out";
    const std::string hullsBounded = "one evaluation of the braids' hulls may take";
    const std::string noStrands = "No strands grown";
    const std::string exportTooLarge = "need more memory than the process can take; nothing is written";
    // Three more curves on the scene's braid, as a groomer braids a head: five braids.
    const std::vector<std::string> fiveBraids = {
        "createNode transform -n c2; createNode nurbsCurve -n c2Shape -p c2; "
        "curve -r -d 3 -p 0 0 2 -p 1 0.3 2 -p 2 0 2 -p 3 0.3 2 -p 4 0 2 c2Shape; "
        "createNode transform -n c3; createNode nurbsCurve -n c3Shape -p c3; "
        "curve -r -d 3 -p 0 0 3 -p 1 0.3 3 -p 2 0 3 -p 3 0.3 3 -p 4 0 3 c3Shape; "
        "createNode transform -n c4; createNode nurbsCurve -n c4Shape -p c4; "
        "curve -r -d 3 -p 0 0 4 -p 1 0.3 4 -p 2 0 4 -p 3 0.3 4 -p 4 0 4 c4Shape; "
        "ymMavoConnectCurveToBraid braidShape c2Shape c3Shape c4Shape"};
    const auto eachBraid = [&](const char* attribute, double value) {
        std::vector<Assignment> all;
        for (const char* curve : {"c0Shape", "c1Shape", "c2Shape", "c3Shape", "c4Shape"})
            all.push_back(on(curve, attribute, value));
        return all;
    };
    const auto joined = [](std::vector<Assignment> a, const std::vector<Assignment>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::pair<Subject, Setting>> reported = {
        {braid,
         {"braid fibers",
          "9.5 M at ring 256",
          {on("c1Shape", "SamplingRate", 0), on("c1Shape", "NumRadialDiv", 256),
           on("c1Shape", "NumFibers", 9500000), on("c1Shape", "RenderMode", 2)},
          {},
          fibersLeftOut}},
        // Fibers drawn (RenderMode 2) whose bundle fits alone but not with the viewport's kept buffer of them
        // beside it (about 1.65 and 1.3 GB of the 2.3 GB a child of two OpenMP threads has left): the buffer
        // is weighed with the bundle.
        {braid,
         {"braid fibers",
          "2.2 M drawn",
          {on("c1Shape", "NumFibers", 2200000), on("c1Shape", "RenderMode", 2)},
          {},
          viewFibersLeftOut}},
        {braid,
         {"braid fibers",
          "2.4 M at ring 256",
          {on("c1Shape", "NumRadialDiv", 256), on("c1Shape", "NumFibers", 2400000)},
          {},
          fibersLeftOut}},
        {braid,
         {"braid fibers",
          "two braids of 1.1 M",
          {on("c0Shape", "NumFibers", 1100000), on("c1Shape", "NumFibers", 1100000)},
          {},
          fibersLeftOut}},
        {braid,
         {"braid fibers", "five braids of 400 k", eachBraid("NumFibers", 400000), fiveBraids, fibersLeftOut}},
        // Five braids whose fibers the export writes in about 3.9 s of one core each: the third and those
        // after it are past the export's bound with the braids before them, though each is within it alone.
        {braid,
         {"braid fibers", "five braids of 130 k", eachBraid("NumFibers", 130000), fiveBraids,
          "ns one export may take with the"}},
        {braid,
         {"braid hulls",
          "smoothing 0 at 162000 samples",
          {on("c1Shape", "StrandsSmoothness", 0), on("c1Shape", "SamplingRate", 1e6),
           on("c1Shape", "MaxNumSamples", 162000)},
          {},
          hullsBounded}},
        {braid,
         {"braid hulls",
          "fly-away loop offset 1e6",
          {on("c1Shape", "FlyAwayLoopOffset", 1e6), on("c1Shape", "SamplingRate", 1e6)},
          {},
          hullsBounded}},
        {braid,
         {"braid hulls", "five braids at 5000 samples",
          joined(eachBraid("SamplingRate", 1e6), eachBraid("MaxNumSamples", 5000)), fiveBraids,
          hullsBounded}},
        // Five braids each well within the bound alone (about 2.5 s of one core at 2500 samples) and past it
        // together: the bound is the evaluation's, not each braid's.
        {braid,
         {"braid hulls", "five braids at 2500 samples",
          joined(eachBraid("SamplingRate", 1e6), eachBraid("MaxNumSamples", 2500)), fiveBraids,
          hullsBounded}},
        {braid,
         {"braid debris",
          "density 1e6",
          {on("debrisShape", "inDebrisDensity", 1e6)},
          {},
          "more than the 1073741824 bytes a debris slot may take now"}},
        // 2.3 M strands fit beside the node's outputs; their copies in the Alembic export's samples do not.
        {fur,
         {"fur growth",
          "density 3e5",
          {on("furShape", "masterDensity", 3e5)},
          {},
          noStrands + "|" + exportTooLarge}},
        {fur, {"fur growth", "density 1e6", {on("furShape", "masterDensity", 1e6)}, {}, noStrands}},
        {fur, {"fur growth", "density 1e7", {on("furShape", "masterDensity", 1e7)}, {}, noStrands}},
        {fur,
         {"fur growth",
          "8 M vertices a strand",
          {on("furShape", "cvsPerStrand", 8000000)},
          {},
          "The strands keep their 12 vertices"}},
        // Long strands that fit beside what the session pulls of them (about 0.6 GB of 2.3): the growth's
        // estimate must not count outputs nothing pulls, nor every output at once.
        {fur,
         {"fur growth",
          "35000 vertices a strand that fit",
          {on("furShape", "cvsPerStrand", 35000)},
          {},
          "!The strands keep their"}},
        // A hull of ten million segments would take some 30 GB: weighed in bytes, not only by the count a
        // host mesh holds.
        {braidNode,
         {"braid node hull",
          "10 M segments",
          {on("", "hullSegments", 1e7)},
          {},
          "this process may still take"}},
        {fur,
         {"fur growth",
          "two furs at density 41000",
          {on("furShape", "masterDensity", 41000), on("fur2Shape", "masterDensity", 41000)},
          {"SECOND FUR"},
          "the process can take|may still take|left out|refused"}},
        // Tubes of a million sides on the clumps the fur's strands make: each tube weighed as the command and
        // the host hold it at the command's peak (some 270 bytes a ring vertex) is past what the child has
        // left and refused by name; weighed as the tube's own arrays alone (about 130), the clumps of few
        // rings were admitted and memory ran out as the command grew its arrays one element at a time.
        {fur,
         {"clump tubes",
          "a million sides",
          {},
          {"select -r FUR; ymMavoClump -detectClumps 6 furShape",
           "TRY ymMavoClump -buildAllSurfaces -makeTubes 0.1 1000000 furShape"},
          "YmMavoClump: -makeTubes 1000000: a tube of"}},
        // 2.3 M strands of 4 vertices, more than one compute dispatch's work groups of 32 strands (65,535 on
        // the software context the children draw in), selected by the strand-select tool's marquee over the
        // whole view: strands past the first dispatch are found. The fur is set back to its sparse density
        // after, so that the pulls cost what a value's do.
        {fur,
         {"fur strand search",
          "2.3 M strands selected through the tool",
          {},
          {"setAttr furShape.cvsPerStrand 4; setAttr furShape.masterDensity 305000",
           "select -r furShape; ymMavoStrandSelectContext CTX; setToolTo CTX", "STROKE WHOLE",
           "SELECTED PAST ONE DISPATCH", "setToolTo selectSuperContext", "setAttr furShape.masterDensity 40"},
          ""}},
        // A machine with 64 MiB available: 226,000 strands (about 190 MB with their outputs and draw) fit the
        // child's address space many times over, not the memory the system has.
        {fur,
         {"fur growth",
          "density 3e4 with 64 MiB available",
          {on("furShape", "masterDensity", 3e4)},
          {"MEMAVAILABLE 65536"},
          noStrands}},
        // One braid at 5800 samples: its rays' segment meetings take about 0.7 of the evaluation's bound and
        // the separation's tests of their ring vertices half as much again, past it together (about 1.17
        // times). The node's own refusal: a render procedural's evaluation has less of its bound left and
        // refuses the hulls anyway.
        {braid,
         {"braid hulls",
          "5800 samples, with their separation",
          {on("c1Shape", "SamplingRate", 1e6), on("c1Shape", "MaxNumSamples", 5800)},
          {},
          "ymBraidCore: braidShape (curve c1Shape): braid 1: hulls of"}},
        {fur,
         {"fur render",
          "render density scale 1e6",
          {on("furShape", "renderDensityScale", 1e6)},
          {},
          "Nothing is rendered for it"}},
    };
    std::vector<Job> jobs;
    for (const auto& [subject, setting] : reported)
        jobs.push_back(Job{subject, {setting}, {}, kCpuSecondsPerCombination});
    return jobs;
}

}  // namespace

// A job's values in one child; the parent starts another from the value after one that took the child down.
class TypedValueSweep : public ::testing::Test {
protected:
    static std::vector<std::string> splitTabs(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string word;
        while (std::getline(in, word, '\t')) out.push_back(word);
        return out;
    }
    static Running spawn(std::size_t jobIndex, const Job& job, std::size_t first) {
        int fds[2];
        Running r;
        if (pipe(fds) != 0) return r;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            limitChild();
            runValues(fds[1], job.subject, job.settings, first);
            childExit(0);
        }
        close(fds[1]);
        r.pid = pid;
        r.fd = fds[0];
        r.job = jobIndex;
        r.current = first;
        r.since = std::chrono::steady_clock::now();
        return r;
    }
    // Every job's values, `parallel` children at once, each outcome in its job.
    static void runJobs(std::vector<Job>& jobs, std::size_t parallel) {
        for (Job& j : jobs) j.outcomes.assign(j.settings.size(), Outcome{});
        std::vector<Running> running;
        std::size_t nextJob = 0;
        const auto finish = [&](Running& r, const std::string& reason) {
            Job& job = jobs[r.job];
            if (r.current < job.settings.size() && job.outcomes[r.current].result.empty())
                job.outcomes[r.current] = {"FAIL", reason, job.outcomes[r.current].cpuSeconds};
            close(r.fd);
            const std::size_t next = r.current + 1;
            const std::size_t jobIndex = r.job;
            r = Running();
            if (next < jobs[jobIndex].settings.size()) r = spawn(jobIndex, jobs[jobIndex], next);
        };
        const auto parse = [&](Running& r) {
            std::size_t end;
            while ((end = r.buffer.find('\n')) != std::string::npos) {
                const std::string line = r.buffer.substr(0, end);
                r.buffer.erase(0, end + 1);
                std::istringstream in(line);
                std::string tag;
                std::size_t index = 0;
                in >> tag >> index;
                if (tag == "B") {
                    r.current = index;
                    r.begun = true;
                    r.since = std::chrono::steady_clock::now();
                    r.cpuSince = processorSeconds(r.pid);
                } else if (tag == "R" && index < jobs[r.job].settings.size()) {
                    std::string rest;
                    std::getline(in, rest);
                    const std::vector<std::string> words = splitTabs(rest.empty() ? rest : rest.substr(1));
                    jobs[r.job].outcomes[index] = {words.empty() ? "FAIL" : words[0],
                                                   words.size() > 1 ? words[1] : "",
                                                   words.size() > 2 ? std::atof(words[2].c_str()) : -1.0};
                    r.current = index + 1;
                }
            }
        };
        std::size_t total = 0;
        for (const Job& j : jobs) total += j.settings.size();
        auto lastReport = std::chrono::steady_clock::now();
        while (true) {
            if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(30)) {
                std::size_t done = 0;
                for (const Job& j : jobs)
                    for (const Outcome& o : j.outcomes) done += o.result.empty() ? 0 : 1;
                std::fprintf(stderr, "typed-value sweep: %zu of %zu values\n", done, total);
                lastReport = std::chrono::steady_clock::now();
            }
            while (running.size() < parallel && nextJob < jobs.size()) {
                running.push_back(spawn(nextJob, jobs[nextJob], 0));
                ++nextJob;
            }
            running.erase(
                std::remove_if(running.begin(), running.end(), [](const Running& r) { return r.pid < 0; }),
                running.end());
            if (running.empty() && nextJob >= jobs.size()) break;
            std::vector<pollfd> polls;
            for (const Running& r : running) polls.push_back({r.fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), 200);
            for (std::size_t i = 0; i < running.size(); ++i) {
                Running& r = running[i];
                if (polls[i].revents & (POLLIN | POLLHUP)) {
                    char buffer[4096];
                    const ssize_t n = read(r.fd, buffer, sizeof buffer);
                    if (n > 0) {
                        r.buffer.append(buffer, std::size_t(n));
                        parse(r);
                        continue;
                    }
                    if (n < 0 && errno == EINTR) continue;
                    int status = 0;
                    waitpid(r.pid, &status, 0);
                    std::string reason;
                    if (WIFSIGNALED(status))
                        reason = std::string(WTERMSIG(status) == SIGABRT ? "abort" : "crash") + " (signal " +
                                 std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) + ")";
                    else if (WEXITSTATUS(status) != 0)
                        reason = "exit status " + std::to_string(WEXITSTATUS(status));
                    else
                        reason = "the child ended before the value's result";
                    finish(r, reason);
                    continue;
                }
                // Stopped past its processor time (what it costs, whatever the host's load), or, as a guard
                // against a hang, past a wall time far beyond what that processor time takes.
                const double cpu = processorSeconds(r.pid) - r.cpuSince;
                const auto elapsed = std::chrono::steady_clock::now() - r.since;
                const double bound = jobs[r.job].cpuBound;
                if (cpu > bound || elapsed > std::chrono::seconds(kWallSecondsPerValue)) {
                    kill(r.pid, SIGKILL);
                    waitpid(r.pid, nullptr, 0);
                    char reason[96];
                    std::snprintf(reason, sizeof reason, "%s (%.0f s of processor time, %d s of wall time)",
                                  cpu > bound ? "over its processor time" : "hung", cpu,
                                  int(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
                    if (r.current < jobs[r.job].settings.size())
                        jobs[r.job].outcomes[r.current].cpuSeconds = cpu;
                    finish(r, reason);
                }
            }
        }
    }
};

TEST_F(TypedValueSweep, EveryNumericAttributeHoldsAtEveryTypedValue) {
    // The enumeration.
    std::vector<Job> jobs;
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            limitChild();
            enumerate(fds[1]);
            childExit(0);
        }
        close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                text.append(buffer, std::size_t(n));
            else if (errno != EINTR)
                break;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the enumeration died: " << status << "\n"
            << text;
        std::istringstream lines(text);
        Subject subject;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "E") FAIL() << line;
            if (tag == "S") {
                int scene = 0, dynamicOnly = 0;
                in >> subject.type >> scene >> subject.node >> dynamicOnly;
                subject.scene = Scene(scene);
                subject.dynamicOnly = dynamicOnly != 0;
                std::string rest;
                std::getline(in, rest);
                EXPECT_TRUE(rest.empty()) << subject.type << ":" << rest;
            } else if (tag == "A") {
                Attribute a;
                int kind = 0;
                in >> a.name >> kind >> a.typeMax >> a.hasMin >> a.min >> a.hasMax >> a.max;
                a.kind = Kind(kind);
                // A child takes a few attributes' values: a session's start costs about as much as a
                // value, and a value that takes the child down costs only the rest of its share.
                if (jobs.empty() || jobs.back().subject.node != subject.node ||
                    jobs.back().subject.type != subject.type ||
                    jobs.back().settings.size() >= kValuesPerChild)
                    jobs.push_back(Job{subject, {}, {}});
                for (const Value& v : valuesOf(a))
                    jobs.back().settings.push_back(
                        {subject.type + "." + a.name, v.label, {{subject.node, a, v}}, {}, ""});
            }
        }
    }
    std::size_t swept = 0;
    for (const Job& j : jobs) swept += j.settings.size();
    ASSERT_GT(swept, 1000u) << "the plug-ins' node types and their numeric attributes";
    // A developer may sweep the attributes of one type alone (MAVO_SWEEP_ONLY=ymBraidCore).
    if (const char* only = std::getenv("MAVO_SWEEP_ONLY"))
        jobs.erase(
            std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.subject.type != only; }),
            jobs.end());
    // The combinations first: they are the longest, and a timeout among the last jobs would hold the run.
    std::vector<Job> combined = combinations();
    // And the combinations whose title and label hold a text alone (MAVO_SWEEP_COMBINATIONS="fur growth"),
    // or none of them ("none").
    if (const char* only = std::getenv("MAVO_SWEEP_COMBINATIONS"))
        combined.erase(std::remove_if(combined.begin(), combined.end(),
                                      [&](const Job& j) {
                                          const Setting& s = j.settings[0];
                                          return (s.title + " " + s.label).find(only) == std::string::npos;
                                      }),
                       combined.end());
    jobs.insert(jobs.begin(), std::make_move_iterator(combined.begin()),
                std::make_move_iterator(combined.end()));

    // The jobs, many children at once.
    const char* jobsText = std::getenv("MAVO_SWEEP_JOBS");
    runJobs(jobs, jobsText ? std::size_t(std::max(1, std::atoi(jobsText))) : 12);
    std::size_t total = 0;
    for (const Job& j : jobs) total += j.settings.size();

    // The table.
    std::map<std::string, int> counts;
    std::ostringstream table;
    std::vector<std::string> failures;
    std::vector<bool> seen(std::size(kOpenCases), false);
    for (const Job& job : jobs)
        for (std::size_t k = 0; k < job.settings.size(); ++k) {
            const Outcome& o = job.outcomes[k];
            const Setting& v = job.settings[k];
            const Verdict verdict = verdictOf(o, v, seen);
            ++counts[verdict.result];
            char cpu[24];
            std::snprintf(cpu, sizeof cpu, "%.2f", o.cpuSeconds);
            table << v.title << "\t" << v.label << "\t" << v.text() << "\t" << verdict.result << "\t" << cpu
                  << "\t" << o.detail << "\n";
            if (verdict.fails)
                failures.push_back(v.title + " = " + v.text() + " (" + v.label + "): " + o.detail);
        }
    std::ostringstream summary;
    std::set<std::string> attributes;
    for (const Job& job : jobs)
        for (const Setting& v : job.settings)
            if (v.assignments.size() == 1) attributes.insert(v.title);
    summary << attributes.size() << " attributes, " << total << " values; ";
    for (const auto& c : counts) summary << c.first << " " << c.second << "; ";
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            summary << "\nholds now, its entry can go: " << kOpenCases[i].attribute << " "
                    << kOpenCases[i].label << " (" << kOpenCases[i].reason << ")";
    std::ofstream("typed_value_sweep.txt") << "attribute\tvalue\ttyped\toutcome\tprocessor s\tdetail\n"
                                           << table.str() << "\n"
                                           << summary.str() << "\n";
    std::printf("%s\n%s\n", table.str().c_str(), summary.str().c_str());
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// The sweep's own verdict on real faults in a scene, each through the child's pulls as a swept value goes:
// a command's message that an exception left it, a mesh of the scene with a NaN point, a combination
// whose warning did not come and one refused though it is there to fit each fail the sweep; the same scene
// with nothing wrong passes.
TEST_F(TypedValueSweep, ItsVerdictFailsOnAnEscapedExceptionANonFinitePointAndAMissingWarning) {
    Attribute density;
    density.name = "masterDensity";
    const Assignment sparse{"furShape", density, Value{"", "100", false}};
    const Subject fur{"ymMavoFurNode", Scene::Fur, "furShape", false};
    const Subject braid{"ymBraidCore", Scene::Braid, "braidShape", false};
    struct Case {
        Subject subject;
        Setting setting;
        bool fails;
        const char* says;  // what the failure's detail holds
    };
    const std::vector<Case> cases = {
        {fur,
         {"verdict", "escaped", {sparse}, {"SAY ymMavoExport: an exception left the command."}, ""},
         true,
         "an exception left the command"},
        {braid, {"verdict", "NaN point", {}, {"NAN MESH"}, ""}, true, "finite"},
        {fur, {"verdict", "no warning", {sparse}, {}, "No strands grown"}, true, "did not come"},
        {fur,
         {"verdict",
          "refused though it fits",
          {sparse},
          {"SAY The strands keep their 12 vertices."},
          "!The strands keep their"},
         true,
         "refused though it fits"},
        {fur, {"verdict", "sound", {sparse}, {}, ""}, false, ""},
    };
    std::vector<Job> jobs;
    for (const Case& c : cases) jobs.push_back(Job{c.subject, {c.setting}, {}});
    runJobs(jobs, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].setting.label);
        std::vector<bool> seen(kOpenCases.size(), false);
        const Outcome& o = jobs[i].outcomes[0];
        EXPECT_EQ(verdictOf(o, jobs[i].settings[0], seen).fails, cases[i].fails)
            << o.result << ": " << o.detail;
        EXPECT_NE(o.detail.find(cases[i].says), std::string::npos) << o.detail;
        EXPECT_GE(o.cpuSeconds, 0.0) << "the child says what the case cost";
    }
}
