/*
 * Passes the groom to the base drawer and adds nothing.
 */
#include "YmGLMavoFur.h"

YmGLMavoFur::YmGLMavoFur(const YMavoFur& fur) : YGLMavoFur(fur) {}

YmGLMavoFur::~YmGLMavoFur() = default;
