// An array has no view of its storage: only length(), operator[], get() and its iterators.
#include <maya/MIntArray.h>

int control() {
    const int values[] = {1, 2, 3};
    MIntArray a(values, 3);
    int out[3];
    a.get(out);
    return static_cast<int>(a.length()) + a[0] + out[2];
}

#ifdef MAVO_EXPECT_REJECT
int rejected() {
    MIntArray a(3, 1);
    return static_cast<int>(a.items().size());
}
#endif
