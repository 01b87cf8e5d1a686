#ifndef PXR_BASE_PLUG_API_H
#define PXR_BASE_PLUG_API_H
#define PLUG_API
#endif
