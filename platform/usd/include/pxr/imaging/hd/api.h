#ifndef PXR_IMAGING_HD_API_H
#define PXR_IMAGING_HD_API_H
#define HD_API
#endif
