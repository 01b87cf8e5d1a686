#pragma once
// The standard stream headers the API's printing operators need; MStatus.h brings it in for older code.
#include <fstream>
#include <iomanip>
#include <iostream>
