#pragma once
// The library's build configuration: the release the layer follows (Alembic 1.8), in the form
// Alembic writes it, and no HDF5 back end.

#define ALEMBIC_LIBRARY_VERSION 1 * 10000 + 8 * 100 + 5
