#ifndef PXR_BASE_TF_API_H
#define PXR_BASE_TF_API_H

// Symbols are exported by default visibility on Linux; the macro is kept so code written with
// it builds unchanged.
#define TF_API
#define TF_API_TEMPLATE_CLASS(...)
#define TF_API_TEMPLATE_STRUCT(...)

#endif
