#pragma once
// Usage events: a caller's JSON wrapped with the interface name, process metadata and a time stamp,
// written as one line of compact JSON and handed to a transport. The transport sends nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

namespace orvo {
namespace instrumentation {
namespace internal {

class AbstractTransport {
public:
    virtual ~AbstractTransport() = default;
    /// 0 for success.
    virtual std::int32_t send(const std::string& event) = 0;
};

/// Accepts every event and sends none: it never opens a socket, a file or anything else.
class UDPTransport : public AbstractTransport {
public:
    ~UDPTransport() override = default;
    std::int32_t send(const std::string& event) override;
    std::int32_t createSocket();
    std::int32_t socket() const { return m_socket; }

private:
    std::int32_t m_socket = -1;
};

struct ProcessMetadata {
    bool hasExecutable = false;
    std::string executable;
    std::string name;
    bool hasHost = false;
    std::string host;
    std::vector<std::string> environmentNames;
    std::vector<std::string> farmNames;
    char hostBuffer[65] = {};
};

struct EventTime {
    std::int64_t seconds;
    std::int64_t microseconds;
};

/// 2 when the JSON text does not parse, else the transport's result.
std::int32_t logSerializedJSON(const char* api, const char* json, EventTime when);
void addProcessMetadata(Json::Value& event);
void addTimeMetadata(Json::Value& event, EventTime when);
/// With a transport, makes it current; with null, returns the current one (the default when none).
AbstractTransport* setTransport(AbstractTransport* t);
void initializeUdpTransport();
void deinitializeUpdTransport();

}  // namespace internal
}  // namespace instrumentation
}  // namespace orvo
