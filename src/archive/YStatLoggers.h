#pragma once
// Render statistics: nested timing-and-memory scopes, tallies and measurements, kept per named
// logger in a process-wide registry; and the resident size of the process from /proc.

#include <cfloat>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

/// One record. A stopped record holds stop - start.
template <typename T>
struct YStat {
    /// As a value: measure now (memory, time), or no value (tallies, measurements).
    static constexpr T kAuto = std::is_same<T, float>::value ? static_cast<T>(FLT_MIN) : static_cast<T>(LLONG_MIN);
    std::string name;
    std::string description;
    T value = 0;
    int depth = 0;
    std::string units = "units";
};

/// Four record lists and the scope depth.
class YStats {
public:
    bool setMemory(const std::string& name, const std::string& description, long value);
    bool startMemory(const std::string& name, const std::string& description, long value) {
        return setMemory(name, description, value);
    }
    bool stopMemory(const std::string& name, long value);
    bool setTime(const std::string& name, const std::string& description, float value);
    bool startTime(const std::string& name, const std::string& description, float value) {
        return setTime(name, description, value);
    }
    bool stopTime(const std::string& name, float value);
    bool setTally(const std::string& name, const std::string& description, long value, const std::string& units);
    bool startTally(const std::string& name, const std::string& description, long value, const std::string& units) {
        return setTally(name, description, value, units);
    }
    bool stopTally(const std::string& name, long value);
    bool setMeasurement(const std::string& name, const std::string& description, float value, const std::string& units);
    bool startMeasurement(const std::string& name, const std::string& description, float value,
                          const std::string& units) {
        return setMeasurement(name, description, value, units);
    }
    bool stopMeasurement(const std::string& name, float value);

    /// The resident size now, in the process status's units (whole part).
    static long currentMemoryValue();
    /// Processor seconds of the process.
    static float currentTimeValue();

    std::vector<YStat<long>>& memoryStats() { return m_memory; }
    std::vector<YStat<float>>& timeStats() { return m_time; }
    std::vector<YStat<long>>& tallyStats() { return m_tally; }
    std::vector<YStat<float>>& measurementStats() { return m_measurement; }
    int& depth() { return m_depth; }

private:
    std::vector<YStat<long>> m_memory;
    std::vector<YStat<float>> m_time;
    std::vector<YStat<long>> m_tally;
    std::vector<YStat<float>> m_measurement;
    int m_depth = 0;
};

/// A named logger: scopes open and close in stack order. Every operation holds the mutex shared
/// by all loggers and does nothing while fullStatsOn is false.
class YStatLogger {
public:
    void pushMemTime(const std::string& label, const std::string& description, long memoryValue, float timeValue);
    void popMemTime();
    void tally(const std::string& label, const std::string& description, long value, const std::string& units);
    void measurement(const std::string& label, const std::string& description, float value, const std::string& units);
    /// The next unique number of the process, in decimal ("0" first).
    static std::string makeUniqueNameIDString();
    /// Hands mapped blocks' pages back when they are in use and trims the heap; the trim result.
    static int memoryHandler();

    YStats& stats() { return m_stats; }
    bool& fullStatsOn() { return m_fullStatsOn; }

private:
    static std::mutex& sharedMutex();
    YStats m_stats;
    std::vector<std::string> m_ids, m_labels, m_descriptions;
    bool m_fullStatsOn = true;
};

/// The process-wide registry of loggers by name; finding or creating one is guarded, so
/// procedurals initialised on several threads may each ask for theirs.
class YStatLoggers {
public:
    static YStatLoggers& get();
    /// The logger of `name`, created when missing; it lives as long as the process.
    static YStatLogger& logger(const std::string& name);
    static void pushMemTime(const std::string& loggerName, const std::string& label, const std::string& description,
                            long memoryValue, float timeValue);
    static void popMemTime(const std::string& loggerName);
    static void tally(const std::string& loggerName, const std::string& label, const std::string& description,
                      long value, const std::string& units);
    static void measurement(const std::string& loggerName, const std::string& label, const std::string& description,
                            float value, const std::string& units);
    /// The map itself; reading it while other threads log is the caller's to guard.
    std::map<std::string, YStatLogger>& statLoggerMap() { return m_loggers; }

private:
    std::mutex m_mutex;
    std::map<std::string, YStatLogger> m_loggers;
};

/// A timing-and-memory scope of a logger for the life of the object, when `on`.
class YStatScope {
public:
    YStatScope(bool on, std::string logger, const char* label, const char* description) : m_on(on), m_logger(std::move(logger)) {
        if (m_on) YStatLoggers::pushMemTime(m_logger, label, description, YStat<long>::kAuto, YStat<float>::kAuto);
    }
    ~YStatScope() {
        if (m_on) YStatLoggers::popMemTime(m_logger);
    }
    YStatScope(const YStatScope&) = delete;
    YStatScope& operator=(const YStatScope&) = delete;

private:
    bool m_on;
    std::string m_logger;
};

/// The resident size of the process, read from /proc/self/statm.
class YProcessStatus {
public:
    static constexpr long s_kBytes = 1, s_kKilobytes = 1024, s_kMegabytes = 1048576, s_kGigabytes = 1073741824;
    YProcessStatus();
    ~YProcessStatus();
    static YProcessStatus& get();
    bool init(std::string name, long unitDivisor, FILE* out);
    bool capture(const std::string& text);
    std::string unitsString() const;
    static std::string timeString();
    double current() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_current;
    }
    void printing(bool on) { m_printing = on; }

private:
    std::string m_name = "no_name";
    bool m_printing = false;
    std::mutex m_mutex;
    double m_current = 0.0, m_base = 0.0, m_inner = 0.0, m_innerMax = 0.0;
    long m_unitDivisor = s_kMegabytes;
    long m_pageSize;
    FILE* m_out = stderr;
};
