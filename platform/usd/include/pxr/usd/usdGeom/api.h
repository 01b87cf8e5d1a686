#ifndef PXR_USD_USD_GEOM_API_H
#define PXR_USD_USD_GEOM_API_H
#define USDGEOM_API
#endif
