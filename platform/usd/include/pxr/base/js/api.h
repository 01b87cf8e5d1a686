#ifndef PXR_BASE_JS_API_H
#define PXR_BASE_JS_API_H
#define JS_API
#endif
