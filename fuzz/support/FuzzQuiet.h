#pragma once
// For the fuzz targets that reach the system's messages: refused inputs by the million would
// otherwise fill the disk with error lines and slow the run tenfold. A target calls silence() once,
// on its first input; the messages are then dropped unless MAVO_FUZZ_MESSAGES is set in the
// environment (to see why inputs are refused).

#include <cstdlib>
#include <streambuf>
#include <string>

#include "YErrorLines.h"
#include "YMavoMsg.h"

namespace fuzzquiet {

class NullBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline void dropLine(const std::string&) {}

inline bool silence() {
    if (std::getenv("MAVO_FUZZ_MESSAGES")) return false;
    static NullBuf sink;
    ybase::setErrorLineSink(&dropLine);
    for (YMavoMsg* marker : {&yMavoCritical, &yMavoError, &yMavoWarn, &yMavoInfo, &yMavoDebug})
        marker->streamBuffer = &sink;
    yMavoMsg.teeTarget(YMavoMsgTeeNone);
    return true;
}

/// Silences the messages on the first call only.
inline void once() {
    static const bool silenced = silence();
    (void)silenced;
}

}  // namespace fuzzquiet
