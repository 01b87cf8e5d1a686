#include "BakeInstrumentation.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <uuid/uuid.h>

#include "UsageEvents.h"

namespace BakeInstrumentation {

InstrumentationContext& InstrumentationContext::get() {
    static InstrumentationContext ctx = [] {
        InstrumentationContext c;
        uuid_t id;
        uuid_generate(id);
        uuid_unparse(id, c.sessionId);
        c.enabled = true;
        return c;
    }();
    return ctx;
}

double getTimeMS() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

ScopedMessage::~ScopedMessage() { LogInstrumentation(m_name, m_message); }

void Message_AppendFileStats(Json::Value& message, const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return;
    message["file_size.bytes"] = static_cast<Json::Int64>(st.st_size);
    message["file_disk_size.bytes"] = static_cast<Json::Int64>(st.st_blocks) * 512;
}

void LogInstrumentation(const char* name, Json::Value& message) {
    InstrumentationContext& ctx = InstrumentationContext::get();
    if (!ctx.enabled) return;
    message["session_id"] = ctx.sessionId;
    char api[256];
    std::snprintf(api, sizeof api, "bake-%s", name);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    Json::FastWriter writer;
    orvo::instrumentation::internal::logSerializedJSON(api, writer.write(message).c_str(),
                                                       {ms / 1000, (ms % 1000) * 1000});
}

void parseCpuInfo(std::istream& in, double& clockHz, std::int64_t& l1Bytes, std::int64_t& cores) {
    std::string word;
    while (in >> word) {
        if (word == "cpu") {
            std::string next, colon;
            if (!(in >> next)) break;
            if (next == "MHz") {
                double mhz = 0;
                if (in >> colon >> mhz) clockHz = mhz * 1000000.0;
            } else if (next == "cores") {
                unsigned long n = 0;
                if (in >> colon >> n) cores = static_cast<std::int64_t>(n);
            }
        } else if (word == "cache") {
            std::string next, colon;
            if (!(in >> next)) break;
            if (next == "size") {
                unsigned long kb = 0;
                if (in >> colon >> kb) l1Bytes = static_cast<std::int64_t>(kb) * 1000;
            }
        }
    }
}

void LogSystemStatistics() {
    ScopedMessage msg("user-system-statistics");
    struct utsname u;
    if (::uname(&u) == 0) {
        msg.message()["os"]["name"] = u.sysname;
        msg.message()["os"]["release"] = u.release;
        msg.message()["os"]["version"] = u.version;
    }
    struct sysinfo si;
    if (::sysinfo(&si) == 0) {
        Json::Value& m = msg.message()["memory"];
        m["uptime.seconds"] = static_cast<Json::Int64>(si.uptime);
        m["total_ram.bytes.count"] = static_cast<Json::Int64>(si.totalram);
        m["free_ram.bytes.count"] = static_cast<Json::Int64>(si.freeram);
        m["shared_ram.bytes.count"] = static_cast<Json::Int64>(si.sharedram);
        m["total_swap.bytes.count"] = static_cast<Json::Int64>(si.totalswap);
    }
    double hz = 0;
    std::int64_t l1 = 0, cores = 0;
    std::ifstream cpu("/proc/cpuinfo");
    if (cpu) parseCpuInfo(cpu, hz, l1, cores);
    Json::Value& c = msg.message()["cpu"];
    c["clock_speed.Hz"] = hz;
    c["l1_cache_size.bytes"] = static_cast<Json::Int64>(l1);
    c["cores.count"] = static_cast<Json::Int64>(cores);
}

void LogAppInfo(const char* appName, const char* version) {
    ScopedMessage msg("init");
    msg.message()["app_name"] = appName;
    msg.message()["version"] = version;
}

}  // namespace BakeInstrumentation
