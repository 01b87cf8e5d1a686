#ifndef PXR_USD_AR_API_H
#define PXR_USD_AR_API_H
#define AR_API
#endif
