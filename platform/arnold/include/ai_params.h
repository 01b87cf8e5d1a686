#pragma once
#include <stdint.h>
#include "ai_api.h"
#include "ai_array.h"
#include "ai_color.h"
#include "ai_matrix.h"
#include "ai_string.h"
#include "ai_vector.h"

struct AtList;
struct AtNode;

#define AI_TYPE_BYTE      0x00
#define AI_TYPE_INT       0x01
#define AI_TYPE_UINT      0x02
#define AI_TYPE_BOOLEAN   0x03
#define AI_TYPE_FLOAT     0x04
#define AI_TYPE_RGB       0x05
#define AI_TYPE_RGBA      0x06
#define AI_TYPE_VECTOR    0x07
#define AI_TYPE_VECTOR2   0x09
#define AI_TYPE_STRING    0x0A
#define AI_TYPE_POINTER   0x0B
#define AI_TYPE_NODE      0x0C
#define AI_TYPE_ARRAY     0x0D
#define AI_TYPE_MATRIX    0x0E
#define AI_TYPE_ENUM      0x0F
#define AI_TYPE_CLOSURE   0x10
#define AI_TYPE_USHORT    0x11
#define AI_TYPE_HALF      0x12
#define AI_TYPE_UNDEFINED 0xFF
#define AI_TYPE_NONE      0xFF

/// The value of one parameter, of any supported type.
class AtParamValue {
public:
    bool const& BOOL() const { return m_bool; }
    uint8_t const& BYTE() const { return m_byte; }
    int const& INT() const { return m_int; }
    unsigned const& UINT() const { return m_uint; }
    float const& FLT() const { return m_flt; }
    AtRGB const& RGB() const { return m_rgb; }
    AtVector const& VEC() const { return m_vec; }
    AtString const& STR() const { return m_str; }
    void* const& PTR() const { return m_ptr; }
    AtMatrix* const& pMTX() const { return m_mtx; }
    AtArray* const& ARRAY() const { return m_array; }
    bool& BOOL() { return m_bool; }
    uint8_t& BYTE() { return m_byte; }
    int& INT() { return m_int; }
    unsigned& UINT() { return m_uint; }
    float& FLT() { return m_flt; }
    AtRGB& RGB() { return m_rgb; }
    AtVector& VEC() { return m_vec; }
    AtString& STR() { return m_str; }
    void*& PTR() { return m_ptr; }
    AtMatrix*& pMTX() { return m_mtx; }
    AtArray*& ARRAY() { return m_array; }

private:
    bool m_bool = false;
    uint8_t m_byte = 0;
    int m_int = 0;
    unsigned m_uint = 0;
    float m_flt = 0.0f;
    AtRGB m_rgb{0.0f, 0.0f, 0.0f};
    AtVector m_vec{0.0f, 0.0f, 0.0f};
    AtString m_str;
    void* m_ptr = nullptr;
    AtMatrix* m_mtx = nullptr;
    AtArray* m_array = nullptr;
};

// Parameter declarations of a node type's Parameters method.
AI_API void AiNodeParamByte(AtList* params, int varoffset, const char* pname, uint8_t pdefault);
AI_API void AiNodeParamInt(AtList* params, int varoffset, const char* pname, int pdefault);
AI_API void AiNodeParamUInt(AtList* params, int varoffset, const char* pname, unsigned int pdefault);
AI_API void AiNodeParamBool(AtList* params, int varoffset, const char* pname, bool pdefault);
AI_API void AiNodeParamFlt(AtList* params, int varoffset, const char* pname, float pdefault);
AI_API void AiNodeParamRGB(AtList* params, int varoffset, const char* pname, float r, float g, float b);
AI_API void AiNodeParamVec(AtList* params, int varoffset, const char* pname, float x, float y, float z);
AI_API void AiNodeParamStr(AtList* params, int varoffset, const char* pname, const char* pdefault);
AI_API void AiNodeParamPtr(AtList* params, int varoffset, const char* pname, void* pdefault);
AI_API void AiNodeParamArray(AtList* params, int varoffset, const char* pname, AtArray* pdefault);
AI_API void AiNodeParamMtx(AtList* params, int varoffset, const char* pname, AtMatrix matrix);
AI_API void AiNodeParamEnum(AtList* params, int varoffset, const char* pname, int pdefault, const char** enum_type);

#define AiParameterByte(n, c) AiNodeParamByte(params, -1, n, c)
#define AiParameterInt(n, c) AiNodeParamInt(params, -1, n, c)
#define AiParameterUInt(n, c) AiNodeParamUInt(params, -1, n, c)
#define AiParameterBool(n, c) AiNodeParamBool(params, -1, n, c)
#define AiParameterFlt(n, c) AiNodeParamFlt(params, -1, n, c)
#define AiParameterRGB(n, r, g, b) AiNodeParamRGB(params, -1, n, r, g, b)
#define AiParameterVec(n, x, y, z) AiNodeParamVec(params, -1, n, x, y, z)
#define AiParameterStr(n, c) AiNodeParamStr(params, -1, n, c)
#define AiParameterPtr(n, c) AiNodeParamPtr(params, -1, n, c)
#define AiParameterArray(n, c) AiNodeParamArray(params, -1, n, c)
#define AiParameterMtx(n, c) AiNodeParamMtx(params, -1, n, c)
#define AiParameterEnum(n, c, e) AiNodeParamEnum(params, -1, n, c, e)
