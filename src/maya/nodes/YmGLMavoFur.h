#pragma once
// The fur node's viewport drawer: the groom's OpenGL drawer as the node owns it, made with the node over
// its groom and gone with it.
#include "YGLMavoFur.h"

class YMavoFur;

class YmGLMavoFur : public YGLMavoFur {
public:
    /// Draws `fur`, which the node keeps alive for as long as the drawer.
    explicit YmGLMavoFur(const YMavoFur& fur);
    ~YmGLMavoFur() override;
};
