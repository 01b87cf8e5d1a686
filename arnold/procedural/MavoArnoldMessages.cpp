// The render fur's messages in the renderer's log. Inside the procedural the message stream has
// no destination of its own (the Maya plug-in's routing is not there), so without this every
// report of the render side - an unreadable update file, a refused skinning list - would be lost.
#include <ai.h>

#include <mutex>
#include <streambuf>
#include <string>

#include "MavoArnold.h"
#include "YMavoMsg.h"

namespace {

// Collects the text of one level and hands each complete line to the renderer's log function.
class RendererLogBuffer : public std::streambuf {
public:
    explicit RendererLogBuffer(void (*log)(const char*, ...)) : m_log(log) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        put(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) put(s[i]);
        return n;
    }
    int sync() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        flushLine();
        return 0;
    }

private:
    void put(char c) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (c == '\n') flushLine();
        else m_line.push_back(c);
    }
    void flushLine() {
        if (!m_line.empty()) m_log("%s", m_line.c_str());
        m_line.clear();
    }

    void (*m_log)(const char*, ...);
    std::mutex m_mutex;
    std::string m_line;
};

}  // namespace

void MavoArnold::routeMessagesToRenderer() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept for the life of the plug-in: the markers point at them until it is unloaded.
        static RendererLogBuffer errors(&AiMsgError), warnings(&AiMsgWarning), infos(&AiMsgInfo),
            debugs(&AiMsgDebug);
        yMavoCritical.streamBuffer = &errors;
        yMavoError.streamBuffer = &errors;
        yMavoWarn.streamBuffer = &warnings;
        yMavoInfo.streamBuffer = &infos;
        yMavoDebug.streamBuffer = &debugs;
    });
}
