#ifndef PXR_USD_SDF_API_H
#define PXR_USD_SDF_API_H
#define SDF_API
#endif
