#pragma once
// The bake library's usage events: a scope fills a JSON message and sends it as "bake-" + name when
// it ends.
#include <cstdint>

#include <json/json.h>

namespace BakeInstrumentation {

struct InstrumentationContext {
    bool enabled = false;
    char sessionId[37] = {};
    static InstrumentationContext& get();
};

double getTimeMS();

class ScopedMessage {
public:
    explicit ScopedMessage(const char* name) : m_name(name) {}
    ~ScopedMessage();
    ScopedMessage(const ScopedMessage&) = delete;
    ScopedMessage& operator=(const ScopedMessage&) = delete;
    Json::Value& message() { return m_message; }

private:
    Json::Value m_message;
    const char* m_name;
};

class ScopedMessageTimer {
public:
    ScopedMessageTimer(Json::Value& target, const char* key) : m_target(&target), m_key(key), m_start(getTimeMS()) {}
    ~ScopedMessageTimer() { (*m_target)[m_key] = getTimeMS() - m_start; }
    ScopedMessageTimer(const ScopedMessageTimer&) = delete;
    ScopedMessageTimer& operator=(const ScopedMessageTimer&) = delete;

private:
    Json::Value* m_target;
    const char* m_key;
    double m_start;
};

void Message_AppendFileStats(Json::Value& message, const char* path);
void LogInstrumentation(const char* name, Json::Value& message);
void LogSystemStatistics();
void LogAppInfo(const char* appName, const char* version);
/// Reads processor figures from text in the layout of /proc/cpuinfo (exposed for tests).
void parseCpuInfo(std::istream& in, double& clockHz, std::int64_t& l1Bytes, std::int64_t& cores);

}  // namespace BakeInstrumentation
