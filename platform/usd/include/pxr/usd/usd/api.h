#ifndef PXR_USD_USD_API_H
#define PXR_USD_USD_API_H
#define USD_API
#endif
