// MSyntax is described through its add... calls and read back by the parsers, not by callers.
#include <maya/MSyntax.h>

bool control() {
    MSyntax syntax;
    syntax.addFlag("-r", "-radius", MSyntax::kDouble);
    return syntax.canQuery();
}

#ifdef MAVO_EXPECT_REJECT
const void* rejected(const MSyntax& syntax) {
    return &syntax.data();
}
#endif
