#pragma once

// Line-cutting stream buffers that carry the levelled message stream into Maya's displays.
// Each level gets one device (the line collected so far) and one buffer (what yMavoMsg writes into);
// every newline hands the collected line to the level's handler, and nothing else does.

#include "YmMavoText.h"

#include <ios>
#include <sstream>
#include <streambuf>
#include <string>

/// Collects one level's current line and hands it to the handler when it is complete.
template <class Handler>
class YMavoMsgStreamDevice {
public:
    YMavoMsgStreamDevice() : m_buffer(std::ios_base::in | std::ios_base::out) {}

    void append(const char* text, std::streamsize count) { m_buffer.sputn(text, count); }
    void append(char c) { m_buffer.sputc(c); }

    /// Hands the collected text over when there is any and starts a new line.
    void flush() {
        std::string text = m_buffer.str();
        if (text.empty()) return;
        m_handler(text);
        m_buffer.str(std::string());
    }

    /// The collected text not yet handed over.
    std::string pending() const { return m_buffer.str(); }

private:
    Handler m_handler;
    std::stringbuf m_buffer;
};

/// A stream buffer with no put area, so that every character reaches xsputn or overflow.
template <class Handler>
class YMavoMsgStreamBuffer : public std::streambuf {
public:
    explicit YMavoMsgStreamBuffer(YMavoMsgStreamDevice<Handler>* device) : m_device(device) {}
    ~YMavoMsgStreamBuffer() override {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::streamsize accepted = 0;
        while (accepted < count) {
            const char* start = text + accepted;
            const void* found = std::char_traits<char>::find(start, std::size_t(count - accepted), '\n');
            if (!found) {
                m_device->append(start, count - accepted);
                accepted = count;
                break;
            }
            const std::streamsize run = static_cast<const char*>(found) - start + 1;
            m_device->append(start, run);
            accepted += run;
            m_device->flush();
        }
        return accepted;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        m_device->append(ch);
        if (ch == '\n') m_device->flush();
        return c;
    }

private:
    YMavoMsgStreamDevice<Handler>* m_device;  // owned by the plug-in start-up
};

// The five level handlers; each shows one collected line (its newline included).
struct DebugHandler {
    void operator()(const std::string& text) const;
};
struct InfoHandler {
    void operator()(const std::string& text) const;
};
struct WarnHandler {
    void operator()(const std::string& text) const;
};
struct ErrorHandler {
    void operator()(const std::string& text) const;
};
struct CriticalHandler {
    void operator()(const std::string& text) const;
};

