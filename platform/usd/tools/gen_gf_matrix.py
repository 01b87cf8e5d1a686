#!/usr/bin/python3
"""Writes matrix{2,3,4}{d,f}.h of the Gf host layer. The arithmetic lives in detail/matrixBase.h;
these headers add each class's constructors and element setters."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'include', 'pxr', 'base', 'gf')
KINDS = {'d': 'double', 'f': 'float'}

for n in (2, 3, 4):
    for s, S in KINDS.items():
        o = 'f' if s == 'd' else 'd'
        name, other, V = f'GfMatrix{n}{s}', f'GfMatrix{n}{o}', f'GfVec{n}{s}'
        if n == 2:
            base = f'Gf_MatrixBase<{name}, {S}, 2, {V}>'
        elif n == 3:
            base = f'Gf_MatrixRotBase<{name}, {S}, 3, {V}, GfQuat{s}, GfVec3{s}>'
        else:
            base = f'Gf_Matrix4Base<{name}, {S}, {V}, GfQuat{s}, GfVec3{s}, GfMatrix3{s}>'
        args = ', '.join(f'{S} m{r}{c}' for r in range(n) for c in range(n))
        sets = ' '.join(f'_mtx[{r}][{c}] = m{r}{c};' for r in range(n) for c in range(n))
        inc = ['"pxr/pxr.h"', '"pxr/base/gf/detail/matrixBase.h"', f'"pxr/base/gf/vec{n}{s}.h"']
        if n >= 3:
            inc += [f'"pxr/base/gf/quat{s}.h"', f'"pxr/base/gf/vec3{s}.h"']
        if n == 4:
            inc += [f'"pxr/base/gf/matrix3{s}.h"']
        L = [f'#ifndef PXR_BASE_GF_MATRIX{n}{s.upper()}_H', f'#define PXR_BASE_GF_MATRIX{n}{s.upper()}_H', '',
             '// Written by platform/usd/tools/gen_gf_matrix.py.', '']
        L += [f'#include {i}' for i in inc]
        L += ['', '#include <iosfwd>', '', 'PXR_NAMESPACE_OPEN_SCOPE', '', f'class {other};', '',
              f'/// A {n}x{n} matrix of {S}, row-major, used with row vectors (v * M); zero when',
              '/// default-constructed.',
              f'class {name} : public {base} {{', 'public:',
              f'    {name}() = default;',
              f'    explicit {name}({S} s) {{ SetDiagonal(s); }}',
              f'    {name}({args}) {{ {sets} }}',
              f'    explicit {name}(const {S} m[{n}][{n}]) {{ Set(m); }}',
              f'    explicit {name}(const {V} &v) {{ SetDiagonal(v); }}',
              f'    explicit {name}(const {other} &m);']
        if n == 4:
            L.append(f'    {name}(const GfMatrix3{s} &rotmx, const GfVec3{s} &translate) {{ SetTransform(rotmx, translate); }}')
        L += [f'    {name} &Set({args}) {{ {sets} return *this; }}', f'    using {base}::Set;',
              '};', '', f'/// Prints as "( (row0), (row1), ... )".', f'std::ostream &operator<<(std::ostream &, {name} const &);', '',
              'PXR_NAMESPACE_CLOSE_SCOPE', '', f'#include "pxr/base/gf/matrix{n}{o}.h"', '', 'PXR_NAMESPACE_OPEN_SCOPE', '',
              f'inline {name}::{name}(const {other} &m) {{ Gf_CopyMatrix(m, this->data(), {n}); }}', '',
              'PXR_NAMESPACE_CLOSE_SCOPE', '', '#endif', '']
        with open(os.path.join(OUT, f'matrix{n}{s}.h'), 'w') as f:
            f.write('\n'.join(L))
