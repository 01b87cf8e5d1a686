// MString has no std::string constructor; text goes in as a char pointer.
#include <maya/MString.h>

#include <string>

MString control(const std::string& text) {
    return MString(text.c_str());
}

#ifdef MAVO_EXPECT_REJECT
MString rejected(const std::string& text) {
    return MString(text);
}
#endif
