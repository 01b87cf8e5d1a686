#pragma once
// The Arnold version this API matches (7.2.1.0): the numbers as integers, the version as text.
#include "ai_api.h"

#define ARNOLD_XSTR(s) ARNOLD_STR(s)
#define ARNOLD_STR(s) #s

#define AI_MAXSIZE_VERSION 32

#define AI_VERSION_ARCH_NUM 7
#define AI_VERSION_MAJOR_NUM 2
#define AI_VERSION_MINOR_NUM 1
#define AI_VERSION_FIX "0"

#define AI_VERSION_ARCH ARNOLD_XSTR(AI_VERSION_ARCH_NUM)
#define AI_VERSION_MAJOR ARNOLD_XSTR(AI_VERSION_MAJOR_NUM)
#define AI_VERSION_MINOR ARNOLD_XSTR(AI_VERSION_MINOR_NUM)

// One integer for comparisons: 70201.
#define ARNOLD_VERSION_NUM (AI_VERSION_ARCH_NUM * 10000) + (AI_VERSION_MAJOR_NUM * 100) + AI_VERSION_MINOR_NUM

/// Full Arnold version as text.
#define AI_VERSION AI_VERSION_ARCH "." AI_VERSION_MAJOR "." AI_VERSION_MINOR "." AI_VERSION_FIX
