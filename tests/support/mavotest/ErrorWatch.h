#pragma once
// Watching what a test makes the message stream write at the error level. A test names the errors it
// expects (each must then be written) and those it allows (each may be); any other error is a
// problem. Header-only: it needs the base library's message stream, which the test support library
// does not link. A MessageCapture made while the watch lives takes the errors over for its own life.

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "YMavoMsg.h"

namespace mavotest {

class ErrorWatch {
public:
    ErrorWatch() : m_old(yMavoError.streamBuffer) { yMavoError.streamBuffer = &m_errors; }
    ~ErrorWatch() {
        yMavoMsg.flush();
        yMavoError.streamBuffer = m_old;
    }
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;

    /// An error line containing `text` must be written.
    void expect(const std::string& text) { m_texts.push_back({text, true}); }
    /// Error lines containing `text` may be written.
    void allow(const std::string& text) { m_texts.push_back({text, false}); }

    /// The error lines written so far that contain none of the texts, then a line for each expected
    /// text that no error contained; empty when all is as the test said.
    std::string problems() {
        yMavoMsg.flush();
        std::istringstream lines(m_errors.str());
        std::vector<bool> seen(m_texts.size(), false);
        std::string line, out;
        while (std::getline(lines, line)) {
            if (line.empty()) continue;
            bool known = false;
            for (std::size_t i = 0; i < m_texts.size(); ++i) {
                if (line.find(m_texts[i].text) == std::string::npos) continue;
                seen[i] = known = true;
            }
            if (!known) out += "unexpected error: " + line + "\n";
        }
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            if (m_texts[i].required && !seen[i]) out += "expected error not written: " + m_texts[i].text + "\n";
        return out;
    }

private:
    struct Text {
        std::string text;
        bool required;
    };
    std::stringbuf m_errors;
    std::streambuf* m_old;
    std::vector<Text> m_texts;
};

}  // namespace mavotest
