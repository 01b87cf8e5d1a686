#!/usr/bin/python3
"""Writes quatd.h, quatf.h and quath.h of the Gf host layer; the arithmetic is in detail/quatBase.h."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'include', 'pxr', 'base', 'gf')
KINDS = {'d': 'double', 'f': 'float', 'h': 'GfHalf'}
RANK = {'h': 1, 'f': 2, 'd': 3}

for s, S in KINDS.items():
    name = f'GfQuat{s}'
    V = f'GfVec3{s}'
    base = f'Gf_QuatBase<{name}, {S}, {V}>'
    others = [o for o in KINDS if o != s]
    L = [f'#ifndef PXR_BASE_GF_QUAT{s.upper()}_H', f'#define PXR_BASE_GF_QUAT{s.upper()}_H', '',
         '// Written by platform/usd/tools/gen_gf_quat.py.', '',
         '#include "pxr/pxr.h"', '#include "pxr/base/gf/detail/quatBase.h"', f'#include "pxr/base/gf/vec3{s}.h"']
    if s == 'h':
        L.append('#include "pxr/base/gf/half.h"')
    L += ['', '#include <iosfwd>', '', 'PXR_NAMESPACE_OPEN_SCOPE', '']
    L += [f'class GfQuat{o};' for o in others]
    L += ['', f'/// A quaternion of {S}: real part and imaginary vector; zero when default-constructed.',
          f'class {name} : public {base} {{', 'public:',
          f'    {name}() = default;',
          f'    explicit {name}({S} realVal) : {base}(realVal, {V}({S}(0))) {{}}',
          f'    {name}({S} real, {S} i, {S} j, {S} k) : {base}(real, {V}(i, j, k)) {{}}',
          f'    {name}({S} real, const {V} &imaginary) : {base}(real, imaginary) {{}}']
    for o in others:
        expl = 'explicit ' if RANK[o] > RANK[s] else ''
        L.append(f'    {expl}{name}(const GfQuat{o} &other);')
    L += ['};', '',
          f'inline {S} GfDot(const {name} &q1, const {name} &q2) {{',
          f'    return {S}(q1.GetReal() * q2.GetReal() + (q1.GetImaginary() * q2.GetImaginary()));', '}',
          f'inline {name} GfSlerp(double alpha, const {name} &q0, const {name} &q1) {{ return Gf_Slerp(alpha, q0, q1); }}',
          f'inline {name} GfSlerp(const {name} &q0, const {name} &q1, double alpha) {{ return Gf_Slerp(alpha, q0, q1); }}',
          '', f'/// Prints as "(real, i, j, k)".', f'std::ostream &operator<<(std::ostream &, {name} const &);', '',
          'PXR_NAMESPACE_CLOSE_SCOPE', '']
    L += [f'#include "pxr/base/gf/quat{o}.h"' for o in others]
    L += ['', 'PXR_NAMESPACE_OPEN_SCOPE', '']
    for o in others:
        L.append(f'inline {name}::{name}(const GfQuat{o} &other) : {base}({S}(other.GetReal()), {V}(other.GetImaginary())) {{}}')
    L += ['', 'PXR_NAMESPACE_CLOSE_SCOPE', '', '#endif', '']
    with open(os.path.join(OUT, f'quat{s}.h'), 'w') as f:
        f.write('\n'.join(L))
