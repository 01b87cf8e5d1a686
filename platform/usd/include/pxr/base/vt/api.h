#ifndef PXR_BASE_VT_API_H
#define PXR_BASE_VT_API_H
#define VT_API
#endif
