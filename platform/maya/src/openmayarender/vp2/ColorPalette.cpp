#include "vp2/ColorPalette.h"

namespace MayaInternal {

namespace {

// Maya's factory index palette (0 to 31; 0 stands for "no colour of its own" and shows the default grey), as
// public rigging tools list it for a fresh session.
constexpr float kIndexPalette[ColorPalette::kIndexColors][3] = {
    {0.471f, 0.471f, 0.471f}, {0.0f, 0.0f, 0.0f},       {0.251f, 0.251f, 0.251f}, {0.6f, 0.6f, 0.6f},
    {0.608f, 0.0f, 0.157f},   {0.0f, 0.016f, 0.376f},   {0.0f, 0.0f, 1.0f},       {0.0f, 0.275f, 0.098f},
    {0.149f, 0.0f, 0.263f},   {0.784f, 0.0f, 0.784f},   {0.541f, 0.282f, 0.2f},   {0.247f, 0.137f, 0.122f},
    {0.6f, 0.149f, 0.0f},     {1.0f, 0.0f, 0.0f},       {0.0f, 1.0f, 0.0f},       {0.0f, 0.255f, 0.6f},
    {1.0f, 1.0f, 1.0f},       {1.0f, 1.0f, 0.0f},       {0.392f, 0.863f, 1.0f},   {0.263f, 1.0f, 0.639f},
    {1.0f, 0.69f, 0.69f},     {0.894f, 0.675f, 0.475f}, {1.0f, 1.0f, 0.388f},     {0.0f, 0.6f, 0.329f},
    {0.631f, 0.416f, 0.188f}, {0.62f, 0.631f, 0.188f},  {0.408f, 0.631f, 0.188f}, {0.188f, 0.631f, 0.365f},
    {0.188f, 0.631f, 0.631f}, {0.188f, 0.404f, 0.631f}, {0.435f, 0.188f, 0.631f}, {0.631f, 0.188f, 0.416f},
};

MColor entry(unsigned int index) {
    const float* c = kIndexPalette[index];
    return MColor(c[0], c[1], c[2], 1.0f);
}

}  // namespace

bool ColorPalette::color(ColorTableKind table, unsigned int index, MColor& out) {
    switch (table) {
    case ColorTableKind::Active:
    case ColorTableKind::Dormant:
        if (index >= kIndexColors) return false;
        out = entry(index);
        return true;
    case ColorTableKind::Template:
        if (index != 0) return false;
        out = templated();
        return true;
    case ColorTableKind::Background:
        if (index != 0) return false;
        out = MColor(0.631f, 0.631f, 0.631f, 1.0f);
        return true;
    }
    return false;
}

unsigned int ColorPalette::count(ColorTableKind table) {
    return table == ColorTableKind::Active || table == ColorTableKind::Dormant ? kIndexColors : 1u;
}

// The state colours are palette entries: lead light green, active white, a dormant wire dark blue, templates
// grey, active affected magenta, hilite light blue.
MColor ColorPalette::lead() { return entry(19); }
MColor ColorPalette::active() { return entry(16); }
MColor ColorPalette::dormantWire() { return entry(5); }
MColor ColorPalette::templated() { return entry(3); }
MColor ColorPalette::activeTemplate() { return entry(17); }
MColor ColorPalette::activeAffected() { return entry(9); }
MColor ColorPalette::hilite() { return entry(18); }

}  // namespace MayaInternal
