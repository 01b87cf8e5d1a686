#pragma once
// The standard stream headers, with the stream classes, objects and manipulators brought into the global
// namespace: plug-in code writes `cerr << ... << endl` unqualified. MStatus.h brings it in for older code.
#include <fstream>
#include <iomanip>
#include <iostream>

using std::cerr;
using std::cin;
using std::clog;
using std::cout;
using std::dec;
using std::endl;
using std::ends;
using std::flush;
using std::fstream;
using std::hex;
using std::ifstream;
using std::ios;
using std::iostream;
using std::istream;
using std::oct;
using std::ofstream;
using std::ostream;
using std::setfill;
using std::setprecision;
using std::setw;
using std::streambuf;
using std::ws;
