#pragma once
// What MtoA's headers mark for export from libmtoa_api and from an extension library.
#define DLLEXPORT __attribute__((visibility("default")))
