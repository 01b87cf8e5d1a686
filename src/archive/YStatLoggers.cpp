// Render statistics and the process's resident size.
#include "YStatLoggers.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "YMMap.h"
#include "YMavoHelpers.h"
#include "YMMapManager.h"

namespace {
template <typename T>
YStat<T>* findStat(std::vector<YStat<T>>& list, const std::string& name) {
    for (YStat<T>& s : list)
        if (s.name == name) return &s;
    return nullptr;
}

template <typename T>
bool addStat(std::vector<YStat<T>>& list, const std::string& name, const std::string& description, T value,
             int depth, const std::string& units) {
    if (findStat(list, name)) return false;
    list.push_back(YStat<T>{name, description, value, depth, units});
    return true;
}

template <typename T>
bool stopStat(std::vector<YStat<T>>& list, const std::string& name, T value, int depth) {
    YStat<T>* s = findStat(list, name);
    if (!s) return false;
    s->value = value - s->value;
    s->depth = depth;
    return true;
}

// Process-wide, as the statistics' own counters are.
double s_rssOutsideBase = 0.0, s_rssOutside = 0.0, s_rssOutsideMax = 0.0, s_rssInsideAWOL = 0.0;
}  // namespace

bool YStats::setMemory(const std::string& name, const std::string& description, long value) {
    std::string units = "units";
    if (value == YStat<long>::kAuto) {
        value = currentMemoryValue();
        units = YProcessStatus::get().unitsString();
    }
    return addStat(m_memory, name, description, value, m_depth, units);
}

bool YStats::stopMemory(const std::string& name, long value) {
    if (value == YStat<long>::kAuto) value = currentMemoryValue();
    return stopStat(m_memory, name, value, m_depth);
}

bool YStats::setTime(const std::string& name, const std::string& description, float value) {
    std::string units = "units";
    if (value == YStat<float>::kAuto) {
        value = currentTimeValue();
        units = "sec";
    }
    return addStat(m_time, name, description, value, m_depth, units);
}

bool YStats::stopTime(const std::string& name, float value) {
    if (value == YStat<float>::kAuto) {
        value = currentTimeValue();
        if (YStat<float>* s = findStat(m_time, name)) s->units = "sec";
    }
    return stopStat(m_time, name, value, m_depth);
}

bool YStats::setTally(const std::string& name, const std::string& description, long value, const std::string& units) {
    if (value == YStat<long>::kAuto) return false;
    return addStat(m_tally, name, description, value, m_depth, units);
}

bool YStats::stopTally(const std::string& name, long value) {
    if (value == YStat<long>::kAuto) return false;
    return stopStat(m_tally, name, value, m_depth);
}

bool YStats::setMeasurement(const std::string& name, const std::string& description, float value,
                            const std::string& units) {
    if (value == YStat<float>::kAuto) return false;
    return addStat(m_measurement, name, description, value, m_depth, units);
}

bool YStats::stopMeasurement(const std::string& name, float value) {
    if (value == YStat<float>::kAuto) return false;
    return stopStat(m_measurement, name, value, m_depth);
}

long YStats::currentMemoryValue() {
    YProcessStatus& status = YProcessStatus::get();
    status.capture("");
    return static_cast<long>(status.current());
}

float YStats::currentTimeValue() { return static_cast<float>(static_cast<double>(std::clock()) / 1000000.0); }

std::mutex& YStatLogger::sharedMutex() {
    static std::mutex m;
    return m;
}

std::string YStatLogger::makeUniqueNameIDString() {
    static std::atomic<long> counter{-1};
    return std::to_string(++counter);
}

int YStatLogger::memoryHandler() {
    if (YMMapManager::useWhichAllocator().load() == 1)
        YMMapManager::get()->forEachBlock([](YMMap& block) { block.disengage(); });
    return ::malloc_trim(0);
}

void YStatLogger::pushMemTime(const std::string& label, const std::string& description, long memoryValue,
                              float timeValue) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (!m_fullStatsOn) return;
    const std::string u = makeUniqueNameIDString();
    m_ids.push_back(u);
    m_labels.push_back(label);
    m_descriptions.push_back(description);
    memoryHandler();
    m_stats.setMemory(label + "_" + u + "_begin", description + " Begin", memoryValue);
    m_stats.startTime(label + "_" + u, description, timeValue);
    ++m_stats.depth();
}

void YStatLogger::popMemTime() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (!m_fullStatsOn) return;
    if (m_ids.empty() || m_labels.empty() || m_descriptions.empty()) {
        std::fprintf(stderr,
                     "ERROR: YStatLogger::popMemTime() - stack sizes are too low to pop m_ids:%zu m_labels:%zu "
                     "m_descriptions:%zu (m_stats.depth():%d)\n",
                     m_ids.size(), m_labels.size(), m_descriptions.size(), m_stats.depth());
        return;
    }
    const std::string u = m_ids.back(), label = m_labels.back(), description = m_descriptions.back();
    m_ids.pop_back();
    m_labels.pop_back();
    m_descriptions.pop_back();
    memoryHandler();
    --m_stats.depth();
    m_stats.stopTime(label + "_" + u, YStat<float>::kAuto);
    m_stats.setMemory(label + "_" + u + "_end", description + " End", YStat<long>::kAuto);
}

void YStatLogger::tally(const std::string& label, const std::string& description, long value,
                        const std::string& units) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (m_fullStatsOn) m_stats.setTally(label + "_" + makeUniqueNameIDString(), description, value, units);
}

void YStatLogger::measurement(const std::string& label, const std::string& description, float value,
                              const std::string& units) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (m_fullStatsOn) m_stats.setMeasurement(label + "_" + makeUniqueNameIDString(), description, value, units);
}

YStatLoggers& YStatLoggers::get() {
    static YStatLoggers* const loggers = new YStatLoggers();  // lives past the procedurals' cleanup
    return *loggers;
}

YStatLogger& YStatLoggers::logger(const std::string& name) {
    YStatLoggers& all = get();
    std::lock_guard<std::mutex> lock(all.m_mutex);
    return all.m_loggers[name];  // map nodes stay where they are when others are added
}

void YStatLoggers::pushMemTime(const std::string& loggerName, const std::string& label,
                               const std::string& description, long memoryValue, float timeValue) {
    logger(loggerName).pushMemTime(label, description, memoryValue, timeValue);
}

void YStatLoggers::popMemTime(const std::string& loggerName) { logger(loggerName).popMemTime(); }

void YStatLoggers::tally(const std::string& loggerName, const std::string& label, const std::string& description,
                         long value, const std::string& units) {
    logger(loggerName).tally(label, description, value, units);
}

void YStatLoggers::measurement(const std::string& loggerName, const std::string& label,
                               const std::string& description, float value, const std::string& units) {
    logger(loggerName).measurement(label, description, value, units);
}

YProcessStatus::YProcessStatus() : m_pageSize(::sysconf(_SC_PAGESIZE)) {}

namespace {

// A signed field: a sign text and a zero-padded width that make every number eight characters.
int signedField(double v, const char*& sign) {
    sign = v >= 0.0 ? "+" : "";
    return v >= 0.0 ? 7 : 8;
}

}  // namespace

YProcessStatus::~YProcessStatus() {
    std::lock_guard<std::mutex> lock(m_mutex);
    s_rssInsideAWOL += m_inner;
    if (m_printing && m_out != nullptr) {
        const char *s1, *s2;
        const int w1 = signedField(m_inner, s1), w2 = signedField(s_rssInsideAWOL, s2);
        std::fprintf(m_out,
                     "%s #%d - res(%s) %06.0f - awol  %s%0*.0f (%s%0*.0f)                             - %s %s\n",
                     timeString().c_str(), static_cast<int>(::getpid()), unitsString().c_str(), m_current, s1, w1,
                     m_inner, s2, w2, s_rssInsideAWOL, m_name.c_str(), "dtr");
    }
    s_rssOutsideBase = m_current;
    s_rssOutside = s_rssOutsideMax = 0.0;
}

YProcessStatus& YProcessStatus::get() {
    static YProcessStatus* const status = new YProcessStatus();
    return *status;
}

bool YProcessStatus::init(std::string name, long unitDivisor, FILE* out) {
    m_name = std::move(name);
    m_out = out;
    m_printing = false;
    m_current = m_base = m_inner = m_innerMax = 0.0;
    m_unitDivisor = unitDivisor;
    m_pageSize = ::sysconf(_SC_PAGESIZE);
    capture("");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = m_current;
    m_inner = m_innerMax = 0.0;
    s_rssOutside = static_cast<double>(static_cast<long long>(m_current - s_rssOutsideBase)) + s_rssOutsideBase + s_rssOutside;
    if (s_rssOutside > s_rssOutsideMax) s_rssOutsideMax = s_rssOutside;
    s_rssOutsideBase = m_current;
    return true;
}

bool YProcessStatus::capture(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        std::fprintf(stderr, "ERROR: YProcessStatus::capture() -- cannot open /proc/self/statm\n");
        return false;
    }
    long pages = 0;
    const int got = std::fscanf(f, "%*s %ld", &pages);
    std::fclose(f);
    if (got != 1) return false;
    m_current = static_cast<double>(m_pageSize) * static_cast<double>(pages) / static_cast<double>(m_unitDivisor);
    m_inner = m_current - m_base;
    if (m_inner > m_innerMax) m_innerMax = m_inner;
    if (!text.empty() && m_printing) {
        const char *s1, *s2, *s3, *s4;
        const int w1 = signedField(m_inner, s1), w2 = signedField(m_innerMax, s2), w3 = signedField(s_rssOutside, s3),
                  w4 = signedField(s_rssOutsideMax, s4);
        std::fprintf(m_out, "%s #%d - res(%s) %06.0f - inner %s%0*.0f (%s%0*.0f) - outer %s%0*.0f (%s%0*.0f) - %s %s\n",
                     timeString().c_str(), static_cast<int>(::getpid()), unitsString().c_str(), m_current, s1, w1,
                     m_inner, s2, w2, m_innerMax, s3, w3, s_rssOutside, s4, w4, s_rssOutsideMax, m_name.c_str(),
                     text.c_str());
    }
    return true;
}

std::string YProcessStatus::unitsString() const {
    switch (m_unitDivisor) {
        case s_kBytes: return "B";
        case s_kKilobytes: return "KB";
        case s_kMegabytes: return "MB";
        case s_kGigabytes: return "GB";
        default: return "";
    }
}

std::string YProcessStatus::timeString() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !YMavoHelpers::localTime(now, local)) return "??:??:??";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
