#ifndef PXR_USD_NDR_API_H
#define PXR_USD_NDR_API_H
#define NDR_API
#endif
