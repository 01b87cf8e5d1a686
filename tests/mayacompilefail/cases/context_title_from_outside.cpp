// A tool context names itself: the title and help setters are for the context's own use.
#include <maya/MPxContext.h>

class TitledContext : public MPxContext {
public:
    TitledContext() {
        setTitleString("Titled tool");
        setHelpString("Click to place");
    }
};

void control() {
    TitledContext context;
    (void)context;
}

#ifdef MAVO_EXPECT_REJECT
void rejected(TitledContext& context) {
    context.setTitleString("Renamed");
}
#endif
