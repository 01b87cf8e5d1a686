#ifndef MAYAUSD_BASE_API_H
#define MAYAUSD_BASE_API_H

// Symbols of the core library (libmayaUsd) that plug-ins link.
#define MAYAUSD_CORE_PUBLIC __attribute__((visibility("default")))

#endif
