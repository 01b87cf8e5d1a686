#!/usr/bin/python3
"""Writes the fixed-size vector headers of the Gf host layer (vec2d.h ... vec4i.h).

The arithmetic lives once in detail/vecBase.h; these headers add each class's constructors,
conversions, axes and free functions. Run from this folder after changing the template.
"""
import os

SCALARS = {'d': 'double', 'f': 'float', 'h': 'GfHalf', 'i': 'int'}
RANK = {'i': 0, 'h': 1, 'f': 2, 'd': 3}
AXES = ['X', 'Y', 'Z', 'W']
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'include', 'pxr', 'base', 'gf')


def header(n, s):
    name = f'GfVec{n}{s}'
    S = SCALARS[s]
    isfloat = s != 'i'
    base = f'Gf_Vec{"Float" if isfloat else ""}Base<{name}, {S}, {n}>'
    guard = f'PXR_BASE_GF_VEC{n}{s.upper()}_H'
    others = [o for o in 'dfhi' if o != s and s != 'i']
    args = ', '.join(f'{S} s{i}' for i in range(n))
    sets = ' '.join(f'_data[{i}] = s{i};' for i in range(n))
    L = []
    L.append(f'#ifndef {guard}\n#define {guard}\n')
    L.append('// Written by platform/usd/tools/gen_gf_vec.py.\n')
    L.append('#include "pxr/pxr.h"')
    L.append('#include "pxr/base/gf/detail/vecBase.h"')
    if s == 'h':
        L.append('#include "pxr/base/gf/half.h"')
    L.append('#include "pxr/base/gf/limits.h"\n')
    L.append('#include <cstddef>\n#include <iosfwd>\n')
    L.append('PXR_NAMESPACE_OPEN_SCOPE\n')
    for o in others:
        L.append(f'class GfVec{n}{o};')
    L.append('')
    L.append(f'/// A {n}-component vector of {S}; zero when default-constructed.')
    L.append(f'class {name} : public {base} {{')
    L.append('public:')
    L.append(f'    {name}() = default;')
    L.append(f'    explicit {name}({S} value) {{ for (size_t i = 0; i < {n}; ++i) _data[i] = value; }}')
    L.append(f'    {name}({args}) {{ {sets} }}')
    L.append(f'    template <class Scl>\n    explicit {name}(Scl const *p) {{ for (size_t i = 0; i < {n}; ++i) _data[i] = {S}(p[i]); }}')
    for o in others:
        expl = 'explicit ' if RANK[o] > RANK[s] else ''
        L.append(f'    {expl}{name}(GfVec{n}{o} const &other);')
    for i in range(n):
        L.append(f'    static {name} {AXES[i]}Axis() {{ {name} r; r._data[{i}] = {S}(1); return r; }}')
    L.append(f'    /// The unit vector along axis i (the zero vector for i >= {n}).')
    L.append(f'    static {name} Axis(size_t i) {{ {name} r; if (i < {n}) r._data[i] = {S}(1); return r; }}')
    L.append(f'    {name} &Set({args}) {{ {sets} return *this; }}')
    L.append(f'    {name} &Set({S} const *a) {{ return {base}::Set(a); }}')
    L.append('};\n')
    # free functions
    L.append(f'inline {S} GfDot({name} const &a, {name} const &b) {{ return a * b; }}')
    L.append(f'inline {name} GfCompMult({name} const &a, {name} const &b) {{\n    {name} r;\n    for (size_t i = 0; i < {n}; ++i) r[i] = {S}(a[i] * b[i]);\n    return r;\n}}')
    L.append(f'inline {name} GfCompDiv({name} const &a, {name} const &b) {{\n    {name} r;\n    for (size_t i = 0; i < {n}; ++i) r[i] = {S}(a[i] / b[i]);\n    return r;\n}}')
    if isfloat:
        L.append(f'inline {S} GfGetLength({name} const &v) {{ return v.GetLength(); }}')
        L.append(f'inline {S} GfNormalize({name} *v, {S} eps = {S}(GF_MIN_VECTOR_LENGTH)) {{ return v->Normalize(eps); }}')
        L.append(f'inline {name} GfGetNormalized({name} const &v, {S} eps = {S}(GF_MIN_VECTOR_LENGTH)) {{ return v.GetNormalized(eps); }}')
        L.append(f'inline {name} GfGetProjection({name} const &a, {name} const &b) {{ return a.GetProjection(b); }}')
        L.append(f'inline {name} GfGetComplement({name} const &a, {name} const &b) {{ return a.GetComplement(b); }}')
        L.append(f'/// Whether the vectors are no farther apart than tolerance.')
        L.append(f'inline bool GfIsClose({name} const &v1, {name} const &v2, double tolerance) {{\n    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;\n}}')
        if n == 3:
            L.append(f'inline {name} GfCross({name} const &a, {name} const &b) {{\n    return {name}({S}(a[1] * b[2] - a[2] * b[1]), {S}(a[2] * b[0] - a[0] * b[2]), {S}(a[0] * b[1] - a[1] * b[0]));\n}}')
            L.append(f'inline {name} operator^({name} const &a, {name} const &b) {{ return GfCross(a, b); }}')
    L.append(f'\n/// Prints as "(x, y, ...)" with shortest round-trip numbers.')
    L.append(f'std::ostream &operator<<(std::ostream &, {name} const &);\n')
    L.append('PXR_NAMESPACE_CLOSE_SCOPE\n')
    for o in others:
        L.append(f'#include "pxr/base/gf/vec{n}{o}.h"')
    if others:
        L.append('\nPXR_NAMESPACE_OPEN_SCOPE\n')
        for o in others:
            L.append(f'inline {name}::{name}(GfVec{n}{o} const &other) {{\n    for (size_t i = 0; i < {n}; ++i) _data[i] = {S}(other[i]);\n}}')
        L.append('\nPXR_NAMESPACE_CLOSE_SCOPE')
    L.append('\n#endif')
    return '\n'.join(L) + '\n'


for n in (2, 3, 4):
    for s in 'dfhi':
        with open(os.path.join(OUT, f'vec{n}{s}.h'), 'w') as f:
            f.write(header(n, s))
