#pragma once
// The host's string: UTF-8 text with number conversions in the host's formats.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <iosfwd>
#include <string>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray;

class MString {
public:
    MString() = default;
    MString(const char* text);
    MString(const wchar_t* text);
    MString(const char* text, int length);
    MString(const MString&) = default;
    ~MString() = default;

    MString& operator+=(const MString& other);
    MString& operator+=(const char* other);
    MString& operator+=(double value);
    MString& operator+=(int value);
    MString& operator+=(unsigned int value);
    MString& operator+=(float value);
    MString& operator=(const MString&) = default;
    MString& operator=(const char* text);
    MString& operator=(double value);
    bool operator==(const MString& other) const { return fText == other.fText; }
    bool operator==(const char* other) const;
    bool operator!=(const MString& other) const { return fText != other.fText; }
    bool operator!=(const char* other) const { return !(*this == other); }
    MString operator+(const MString& other) const;
    MString operator+(const char* other) const;
    MString operator+(double value) const;
    // Replaces the text; the number forms use the host's number formatting.
    MStatus set(const char* text);
    MStatus set(const char* text, int length);
    MStatus set(double value);
    MStatus set(double value, int precision);

    const char* asChar() const { return fText.c_str(); }
    const char* asChar(int& length) const;
    const char* asUTF8() const { return fText.c_str(); }
    const char* asUTF8(int& length) const;
    unsigned int length() const { return static_cast<unsigned int>(fText.size()); }
    unsigned int numChars() const;
    void clear() { fText.clear(); }
    int index(char c) const;
    int indexW(const MString& s) const;
    int rindex(char c) const;
    int rindexW(const MString& s) const;

    MStatus split(char separator, MStringArray& output) const;
    // Characters from `start` to `end`, both included.
    MString substring(int start, int end) const;
    MString substringW(int start, int end) const { return substring(start, end); }
    MString& toUpperCase();
    MString& toLowerCase();
    bool isShort() const;
    short asShort() const;
    bool isInt() const;
    int asInt() const;
    bool isUnsigned() const;
    unsigned int asUnsigned() const;
    bool isFloat() const;
    float asFloat() const;
    bool isDouble() const;
    double asDouble() const;
    MStatus substitute(const MString& match, const MString& replacement);
    MStatus substituteFirst(const MString& match, const MString& replacement);

    friend std::ostream& operator<<(std::ostream& os, const MString& s);
    friend MString operator+(const char* a, const MString& b);

private:
    std::string fText;
};

OPENMAYA_NAMESPACE_CLOSE
