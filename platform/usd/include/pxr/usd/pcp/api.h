#ifndef PXR_USD_PCP_API_H
#define PXR_USD_PCP_API_H
#define PCP_API
#endif
