#!/usr/bin/python3
"""Writes matrix{2,3,4}{d,f}.h of the Gf host layer; the arithmetic is in detail/matrixBase.h."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'include', 'pxr', 'base', 'gf')
KINDS = {'d': 'double', 'f': 'float'}

for n in (2, 3, 4):
    for s, S in KINDS.items():
        o = 'f' if s == 'd' else 'd'
        name, other, V = f'GfMatrix{n}{s}', f'GfMatrix{n}{o}', f'GfVec{n}{s}'
        base = f'Gf_MatrixBase<{name}, {S}, {n}, {V}>'
        args = ', '.join(f'{S} m{r}{c}' for r in range(n) for c in range(n))
        sets = ' '.join(f'_mtx[{r}][{c}] = m{r}{c};' for r in range(n) for c in range(n))
        inc = ['"pxr/pxr.h"', '"pxr/base/gf/detail/matrixBase.h"', f'"pxr/base/gf/vec{n}{s}.h"']
        if n >= 3:
            inc += [f'"pxr/base/gf/quat{s}.h"', f'"pxr/base/gf/vec3{s}.h"']
        if n == 4:
            inc += ['"pxr/base/gf/vec3d.h"', '"pxr/base/gf/vec3f.h"', f'"pxr/base/gf/matrix3{s}.h"']
        L = [f'#ifndef PXR_BASE_GF_MATRIX{n}{s.upper()}_H', f'#define PXR_BASE_GF_MATRIX{n}{s.upper()}_H', '',
             '// Written by platform/usd/tools/gen_gf_matrix.py.', '']
        L += [f'#include {i}' for i in dict.fromkeys(inc)]
        L += ['', '#include <iosfwd>', '', 'PXR_NAMESPACE_OPEN_SCOPE', '', f'class {other};', '',
              f'/// A {n}x{n} matrix of {S}, row-major, used with row vectors (v * M); zero when',
              '/// default-constructed.',
              f'class {name} : public {base} {{', 'public:',
              f'    {name}() = default;',
              f'    explicit {name}({S} s) {{ SetDiagonal(s); }}',
              f'    {name}({args}) {{ {sets} }}',
              f'    explicit {name}(const {S} m[{n}][{n}]) {{ Set(m); }}',
              f'    explicit {name}(const {V} &v) {{ SetDiagonal(v); }}',
              f'    explicit {name}(const {other} &m);',
              f'    {name} &Set({args}) {{ {sets} return *this; }}',
              f'    using {base}::Set;']
        if n >= 3:
            L += [f'    /// The rotation of the quaternion (normalised first){"; clears the translation" if n == 4 else ""}.',
                  f'    {name} &SetRotate(const GfQuat{s} &rot) {{',
                  *([f'        SetIdentity();'] if n == 4 else []),
                  f'        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);',
                  '        return *this;', '    }',
                  f'    {name} &SetScale({S} scaleFactor) {{ {"SetDiagonal(scaleFactor); " if n == 3 else "SetDiagonal(scaleFactor); _mtx[3][3] = 1; "}return *this; }}',
                  f'    {name} &SetScale(const GfVec3{s} &scaleFactors) {{',
                  '        SetIdentity();', '        for (int i = 0; i < 3; ++i) _mtx[i][i] = scaleFactors[i];', '        return *this;', '    }',
                  '    /// Determinant of the upper 3x3 block.',
                  f'    double GetDeterminant3() const {{',
                  '        return _mtx[0][0] * (_mtx[1][1] * _mtx[2][2] - _mtx[1][2] * _mtx[2][1]) -',
                  '               _mtx[0][1] * (_mtx[1][0] * _mtx[2][2] - _mtx[1][2] * _mtx[2][0]) +',
                  '               _mtx[0][2] * (_mtx[1][0] * _mtx[2][1] - _mtx[1][1] * _mtx[2][0]);', '    }',
                  '    bool IsRightHanded() const { return GetDeterminant3() > 0.0; }',
                  '    bool IsLeftHanded() const { return GetDeterminant3() < 0.0; }']
            if n == 3:
                L[L.index('    /// Determinant of the upper 3x3 block.')] = '    /// Determinant of the matrix.'
        if n == 4:
            L += [f'    {name}(const GfMatrix3{s} &rotmx, const GfVec3{s} &translate) {{ SetTransform(rotmx, translate); }}',
                  f'    {name} &SetRotateOnly(const GfQuat{s} &rot) {{',
                  f'        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);',
                  '        return *this;', '    }',
                  f'    {name} &SetRotate(const GfMatrix3{s} &mx) {{ SetIdentity(); return SetRotateOnly(mx); }}',
                  f'    {name} &SetRotateOnly(const GfMatrix3{s} &mx) {{',
                  '        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) _mtx[r][c] = mx[r][c];', '        return *this;', '    }',
                  f'    {name} &SetTranslate(const GfVec3{s} &trans) {{ SetIdentity(); return SetTranslateOnly(trans); }}',
                  f'    {name} &SetTranslateOnly(const GfVec3{s} &t) {{ _mtx[3][0] = t[0]; _mtx[3][1] = t[1]; _mtx[3][2] = t[2]; return *this; }}',
                  f'    {name} &SetTransform(const GfMatrix3{s} &rotmx, const GfVec3{s} &translate) {{',
                  '        SetIdentity();', '        SetRotateOnly(rotmx);', '        return SetTranslateOnly(translate);', '    }',
                  f'    GfVec3{s} ExtractTranslation() const {{ return GfVec3{s}(_mtx[3][0], _mtx[3][1], _mtx[3][2]); }}',
                  f'    GfMatrix3{s} ExtractRotationMatrix() const {{',
                  f'        return GfMatrix3{s}(_mtx[0][0], _mtx[0][1], _mtx[0][2], _mtx[1][0], _mtx[1][1], _mtx[1][2], _mtx[2][0], _mtx[2][1], _mtx[2][2]);', '    }',
                  '    /// The rotation of the upper 3x3 block, which should be a pure rotation.',
                  f'    GfQuat{s} ExtractRotationQuat() const {{',
                  '        double m[3][3], q[4];', '        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) m[r][c] = _mtx[r][c];',
                  '        Gf_QuatFromRotationBlock(m, q);', f'        return GfQuat{s}({S}(q[0]), {S}(q[1]), {S}(q[2]), {S}(q[3]));', '    }']
            for vs, VS in (('d', 'double'), ('f', 'float')):
                vec = f'GfVec3{vs}'
                L += [f'    /// The point transformed, divided by the resulting w.',
                      f'    {vec} Transform(const {vec} &v) const {{',
                      f'        {VS} out[4];', '        for (int c = 0; c < 4; ++c)',
                      f'            out[c] = {VS}(v[0] * _mtx[0][c] + v[1] * _mtx[1][c] + v[2] * _mtx[2][c] + _mtx[3][c]);',
                      f'        return {vec}(out[0] / out[3], out[1] / out[3], out[2] / out[3]);', '    }',
                      f'    /// The direction transformed by the upper 3x3 block.',
                      f'    {vec} TransformDir(const {vec} &v) const {{',
                      f'        return {vec}({VS}(v[0] * _mtx[0][0] + v[1] * _mtx[1][0] + v[2] * _mtx[2][0]),',
                      f'                     {VS}(v[0] * _mtx[0][1] + v[1] * _mtx[1][1] + v[2] * _mtx[2][1]),',
                      f'                     {VS}(v[0] * _mtx[0][2] + v[1] * _mtx[1][2] + v[2] * _mtx[2][2]));', '    }',
                      f'    /// The point transformed, ignoring the projective column.',
                      f'    {vec} TransformAffine(const {vec} &v) const {{',
                      f'        return TransformDir(v) + {vec}({VS}(_mtx[3][0]), {VS}(_mtx[3][1]), {VS}(_mtx[3][2]));', '    }']
        L += ['};', '', f'/// Prints as "( (row0), (row1), ... )".', f'std::ostream &operator<<(std::ostream &, {name} const &);', '',
              'PXR_NAMESPACE_CLOSE_SCOPE', '', f'#include "pxr/base/gf/matrix{n}{o}.h"', '', 'PXR_NAMESPACE_OPEN_SCOPE', '',
              f'inline {name}::{name}(const {other} &m) {{',
              f'    for (int r = 0; r < {n}; ++r) for (int c = 0; c < {n}; ++c) _mtx[r][c] = {S}(m[r][c]);', '}', '',
              'PXR_NAMESPACE_CLOSE_SCOPE', '', '#endif', '']
        with open(os.path.join(OUT, f'matrix{n}{s}.h'), 'w') as f:
            f.write('\n'.join(L))
