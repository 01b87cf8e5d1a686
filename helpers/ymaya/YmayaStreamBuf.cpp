#include "ymaya/YmayaStreamBuf.h"

#include <maya/MGlobal.h>

YmayaStreamBuf::YmayaStreamBuf(StreamType type) : _type(type) {}

YmayaStreamBuf::~YmayaStreamBuf() = default;

YmayaStreamBuf::int_type YmayaStreamBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    const char ch = traits_type::to_char_type(c);
    if (ch != '\n') {
        // MString has no += for a single char (a char would append its number), so append it as text.
        const char text[2] = {ch, '\0'};
        _line += text;
        return 0;
    }
    switch (_type) {
        case kInfo:
            MGlobal::displayInfo(_line);
            break;
        case kWarning:
            MGlobal::displayWarning(_line);
            break;
        default:
            MGlobal::displayError(_line);
            break;
    }
    _line = MString();
    return 0;
}

int YmayaStreamBuf::sync() {
    return 0;
}

YmayaStreamBuf::int_type YmayaStreamBuf::underflow() {
    return traits_type::eof();
}

namespace {

// Defined before the streams in this unit, so they exist when the streams are made.
YmayaStreamBuf infoBuf(YmayaStreamBuf::kInfo);
YmayaStreamBuf warnBuf(YmayaStreamBuf::kWarning);
YmayaStreamBuf errorBuf(YmayaStreamBuf::kError);

}  // namespace

std::ostream minfo(&infoBuf);
std::ostream mwarn(&warnBuf);
std::ostream merr(&errorBuf);
