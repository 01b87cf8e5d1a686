// The API classes live in a versioned namespace; a forward declaration of one's own at global scope clashes
// with the using-declarations that bring them in. Forward declarations come from <maya/MApiNamespace.h>.
#ifndef MAVO_EXPECT_REJECT
#include <maya/MApiNamespace.h>
bool control(const MObject& object);
#include <maya/MObject.h>
bool control(const MObject& object) {
    return object.isNull();
}
#else
class MObject;
bool rejected(const MObject& object);
#include <maya/MObject.h>
bool rejected(const MObject& object) {
    return object.isNull();
}
#endif
