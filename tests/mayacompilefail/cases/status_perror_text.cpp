// MStatus::perror takes the text to print before the description; it has no default.
#include <maya/MStatus.h>

void control(const MStatus& status) {
    status.perror("setting up");
}

#ifdef MAVO_EXPECT_REJECT
void rejected(const MStatus& status) {
    status.perror();
}
#endif
