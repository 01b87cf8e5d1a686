#pragma once
// Export and attribute markers of the Arnold API.
#define AI_API __attribute__((visibility("default")))
#define AI_EXPORT_LIB extern "C" __attribute__((visibility("default")))
#define AI_PURE __attribute__((pure))
#define AI_DEVICE
#define AI_CPU_COMPILER 1
// The caller's place, which the element accessors of arrays report in their messages.
#define __AI_FILE__ __FILE__
#define __AI_LINE__ __LINE__
