#ifndef PXR_BASE_GF_API_H
#define PXR_BASE_GF_API_H
#define GF_API
#endif
