#ifndef PXR_USD_SDR_API_H
#define PXR_USD_SDR_API_H
#define SDR_API
#endif
