#include <maya/MManipData.h>

#include <cmath>
#include <limits>

namespace {

// Whole-number reads truncate toward zero and saturate at the type's range, so that no value is undefined.
template <class T>
T whole(bool simple, double v) {
    if (!simple || std::isnan(v)) return T(0);
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    return v <= lo ? std::numeric_limits<T>::lowest() : v >= hi ? std::numeric_limits<T>::max() : static_cast<T>(v);
}

}  // namespace

MManipData::MManipData() = default;
MManipData::~MManipData() = default;
MManipData::MManipData(const MManipData&) = default;
MManipData::MManipData(bool v) : fValue(v ? 1.0 : 0.0) {}
MManipData::MManipData(short v) : fValue(v) {}
MManipData::MManipData(int v) : fValue(v) {}
MManipData::MManipData(unsigned int v) : fValue(v) {}
MManipData::MManipData(float v) : fValue(v) {}
MManipData::MManipData(double v) : fValue(v) {}
MManipData::MManipData(const MObject& v) : fSimple(false), fObject(v) {}

MManipData& MManipData::operator=(const MManipData&) = default;
MManipData& MManipData::operator=(bool v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(short v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(int v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(unsigned int v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(float v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(double v) {
    return *this = MManipData(v);
}
MManipData& MManipData::operator=(const MObject& v) {
    return *this = MManipData(v);
}

bool MManipData::isSimple() const {
    return fSimple;
}

bool MManipData::asBool() const {
    return fSimple && fValue != 0.0;
}

short MManipData::asShort() const {
    return whole<short>(fSimple, fValue);
}

int MManipData::asLong() const {
    return whole<int>(fSimple, fValue);
}

unsigned int MManipData::asUnsigned() const {
    return whole<unsigned int>(fSimple, fValue);
}

float MManipData::asFloat() const {
    return fSimple ? static_cast<float>(fValue) : 0.0f;
}

double MManipData::asDouble() const {
    return fSimple ? fValue : 0.0;
}

MObject MManipData::asMObject() const {
    return fSimple ? MObject() : fObject;
}

const char* MManipData::className() {
    return "MManipData";
}
