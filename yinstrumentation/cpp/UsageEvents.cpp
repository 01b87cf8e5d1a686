#include "UsageEvents.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>

#include "YtConfigFile.h"
#include "YtSimpleLogger.h"

namespace orvo {
namespace instrumentation {
namespace internal {

namespace {
AbstractTransport* defaultTransport = nullptr;
AbstractTransport*& currentTransport() {
    static AbstractTransport* current = nullptr;
    return current;
}
// First among the library's load-time initialisers; torn down when it unloads.
struct TransportLifetime {
    TransportLifetime() { initializeUdpTransport(); }
    ~TransportLifetime() { deinitializeUpdTransport(); }
} transportLifetime __attribute__((init_priority(101)));
}  // namespace

std::int32_t UDPTransport::createSocket() {
    std::cerr << "JENTRA NO SOCKET" << std::endl;
    m_socket = -2;
    return 0;
}

std::int32_t UDPTransport::send(const std::string&) {
    if (m_socket == -1) createSocket();
    return 0;
}

void initializeUdpTransport() {
    if (!defaultTransport) defaultTransport = new UDPTransport();
}

void deinitializeUpdTransport() {
    if (currentTransport() == defaultTransport) currentTransport() = nullptr;
    delete defaultTransport;
    defaultTransport = nullptr;
}

AbstractTransport* setTransport(AbstractTransport* t) {
    if (t) {
        currentTransport() = t;
        return t;
    }
    if (!currentTransport()) {
        initializeUdpTransport();
        currentTransport() = defaultTransport;
    }
    return currentTransport();
}

void addProcessMetadata(Json::Value& event) {
    static ProcessMetadata* meta = nullptr;
    if (!meta) {
        meta = new ProcessMetadata();
        char exe[4097];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = '\0';
            meta->hasExecutable = true;
            meta->executable = exe;
            const auto slash = meta->executable.rfind('/');
            meta->name = slash == std::string::npos ? meta->executable : meta->executable.substr(slash + 1);
        }
        if (::gethostname(meta->hostBuffer, sizeof meta->hostBuffer) == 0) {
            meta->hostBuffer[64] = '\0';
            meta->hasHost = true;
            meta->host = meta->hostBuffer;
        }
        const char* cfg = std::getenv("LIBYINSTRUMENTATION_CFG");
        YtConfigFile* conf =
            YtConfigFile::getInstance(cfg ? cfg : "/vol/ytpe/etc/config/site/libYinstrumentation.ini");
        meta->environmentNames = conf->getValueList("Yinstrumentation", "environment_variables", "USER");
        meta->farmNames = conf->getValueList("Yinstrumentation", "plow_variables", "PLOW_JOB_ID");
    }
    Json::Value& app = event["application"];
    if (meta->hasExecutable) {
        app["executable"] = meta->executable;
        app["name"] = meta->name;
    }
    app["pid"] = static_cast<Json::Int64>(::getpid());
    if (meta->hasHost) app["host"] = meta->host;
    Json::Value& env = event["environment"];
    env = Json::Value(Json::nullValue);
    for (const auto& n : meta->environmentNames)
        if (const char* v = std::getenv(n.c_str())) env[n] = v;
    Json::Value plow(Json::objectValue);
    for (const auto& n : meta->farmNames)
        if (const char* v = std::getenv(n.c_str())) plow[n] = v;
    if (!plow.empty()) event["plow"] = plow;
}

void addTimeMetadata(Json::Value& event, EventTime when) {
    const std::time_t s = static_cast<std::time_t>(when.seconds);
    std::tm tm;
    if (!gmtime_r(&s, &tm)) return;
    char buf[200];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.", &tm) == 0) return;
    char ms[8];
    std::snprintf(ms, sizeof ms, "%03d", static_cast<int>((when.microseconds / 1000) % 1000));
    event["@timestamp"] = std::string(buf) + ms + "Z";
}

std::int32_t logSerializedJSON(const char* api, const char* json, EventTime when) {
    Json::Value message;
    Json::Reader reader;
    if (!reader.parse(std::string(json), message, false)) {
        YtSimpleLogger::getInstance()->warn(std::string("Yinstrumentation: JSON parsing failed for: ") + json,
                                            __FILE__, __LINE__);
        return 2;
    }
    Json::Value event(Json::objectValue);
    event["message"] = message;
    event["api"] = api;
    addProcessMetadata(event);
    addTimeMetadata(event, when);
    Json::FastWriter writer;
    return setTransport(nullptr)->send(writer.write(event));
}

}  // namespace internal
}  // namespace instrumentation
}  // namespace orvo
