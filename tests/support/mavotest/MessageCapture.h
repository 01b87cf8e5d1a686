#pragma once
// Collecting what the message stream writes at the error and warning levels, for tests of
// failure reports. Header-only: it needs the base library's message stream, which the test
// support library does not link.

#include <sstream>
#include <streambuf>
#include <string>

#include "YMavoMsg.h"

namespace mavotest {

/// Collects the error and warning text of the message stream while it lives.
class MessageCapture {
public:
    MessageCapture() : m_oldError(yMavoError.streamBuffer), m_oldWarn(yMavoWarn.streamBuffer) {
        yMavoError.streamBuffer = &m_error;
        yMavoWarn.streamBuffer = &m_warn;
    }
    ~MessageCapture() {
        yMavoMsg.buffer(nullptr);
        yMavoError.streamBuffer = m_oldError;
        yMavoWarn.streamBuffer = m_oldWarn;
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::string errors() {
        yMavoMsg.flush();
        return m_error.str();
    }
    std::string warnings() {
        yMavoMsg.flush();
        return m_warn.str();
    }
    /// Errors, then warnings.
    std::string text() { return errors() + warnings(); }

private:
    std::stringbuf m_error, m_warn;
    std::streambuf* m_oldError;
    std::streambuf* m_oldWarn;
};

}  // namespace mavotest
