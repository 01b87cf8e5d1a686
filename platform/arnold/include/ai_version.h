#pragma once
// The Arnold version this API matches.
#define AI_VERSION_ARCH_NUM  "7"
#define AI_VERSION_MAJOR_NUM "2"
#define AI_VERSION_MINOR_NUM "1"
#define AI_VERSION_FIX       "0"
#define AI_VERSION AI_VERSION_ARCH_NUM "." AI_VERSION_MAJOR_NUM "." AI_VERSION_MINOR_NUM "." AI_VERSION_FIX
#define AI_MAXSIZE_VERSION 64
