#include "YxMavoFurSamples.h"

YxMavoFurSamples::YxMavoFurSamples() = default;

// Members go in reverse order of declaration: the debris maps first, then the capture arrays,
// each back through the allocator that made it.
YxMavoFurSamples::~YxMavoFurSamples() = default;
