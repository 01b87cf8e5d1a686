// MIOStream.h brings the standard streams and their manipulators into the global namespace, as plug-in code
// writing `cerr << ... << endl` expects; it brings nothing else of the standard library.
#include <maya/MIOStream.h>

void report(int code) {
    cerr << "failed: " << code << endl;
    cout << setw(4) << hex << code << dec << flush;
    clog << ends;
    ofstream out("/dev/null");
    ostream& o = out;
    o << setprecision(3) << 1.5 << endl;
    int n = 0;
    if (false) cin >> n;
}

#ifdef MAVO_EXPECT_REJECT
string name() {
    return "not a stream name";
}
#endif
