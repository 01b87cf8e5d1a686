// An array's storage class is no public base of it: only the array's own members are reachable.
#include <maya/MDoubleArray.h>

double control(const MDoubleArray& values) {
    double sum = 0.0;
    for (unsigned int i = 0; i < values.length(); ++i) sum += values[i];
    return sum;
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(const MDoubleArray& a, const MDoubleArray& b) {
    return a == b;
}
#endif
