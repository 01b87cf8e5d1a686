// A node's cache and its do-not-write flag are for the node's own code.
#include <maya/MPxNode.h>

class QuietNode : public MPxNode {
public:
    void silence() {
        setDoNotWrite(true);
        (void)doNotWrite();
        (void)forceCache();
    }
};

void control(QuietNode& node) {
    node.silence();
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(QuietNode& node) {
    return node.doNotWrite();
}
#endif
