#ifndef MAVOUSD_API_H
#define MAVOUSD_API_H
// Symbols of the groom USD library need no export marks: it is built with default visibility.
#define MAVOUSD_API
#endif
