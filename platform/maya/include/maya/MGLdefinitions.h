#pragma once
// OpenGL's types and constants under the host's M-prefixed names, for code that draws through
// MGLFunctionTable without including the system's GL headers. Only the part this layer's users draw with.

typedef unsigned int MGLenum;
typedef unsigned char MGLboolean;
typedef unsigned int MGLbitfield;
typedef signed char MGLbyte;
typedef short MGLshort;
typedef int MGLint;
typedef int MGLsizei;
typedef unsigned char MGLubyte;
typedef unsigned short MGLushort;
typedef unsigned int MGLuint;
typedef float MGLfloat;
typedef float MGLclampf;
typedef double MGLdouble;
typedef double MGLclampd;
typedef void MGLvoid;

#define MGL_FALSE 0
#define MGL_TRUE 1
#define MGL_NO_ERROR 0

#define MGL_POINTS 0x0000
#define MGL_LINES 0x0001
#define MGL_LINE_LOOP 0x0002
#define MGL_LINE_STRIP 0x0003
#define MGL_TRIANGLES 0x0004
#define MGL_TRIANGLE_STRIP 0x0005
#define MGL_TRIANGLE_FAN 0x0006
#define MGL_QUADS 0x0007

#define MGL_UNSIGNED_BYTE 0x1401
#define MGL_UNSIGNED_SHORT 0x1403
#define MGL_INT 0x1404
#define MGL_UNSIGNED_INT 0x1405
#define MGL_FLOAT 0x1406
#define MGL_DOUBLE 0x140A

#define MGL_MODELVIEW 0x1700
#define MGL_PROJECTION 0x1701
#define MGL_MODELVIEW_MATRIX 0x0BA6
#define MGL_PROJECTION_MATRIX 0x0BA7
#define MGL_VIEWPORT 0x0BA2
#define MGL_RENDER_MODE 0x0C40
#define MGL_RENDER 0x1C00
#define MGL_FEEDBACK 0x1C01
#define MGL_SELECT 0x1C02

#define MGL_VERTEX_ARRAY 0x8074
#define MGL_COLOR_ARRAY 0x8076
#define MGL_POLYGON_STIPPLE 0x0B42
#define MGL_LINE_STIPPLE 0x0B24
#define MGL_LINE_SMOOTH 0x0B20
#define MGL_DEPTH_TEST 0x0B71
#define MGL_BLEND 0x0BE2
#define MGL_LIGHTING 0x0B50
#define MGL_CULL_FACE 0x0B44

#define MGL_CURRENT_BIT 0x00000001
#define MGL_POINT_BIT 0x00000002
#define MGL_LINE_BIT 0x00000004
#define MGL_POLYGON_BIT 0x00000008
#define MGL_LIGHTING_BIT 0x00000040
#define MGL_DEPTH_BUFFER_BIT 0x00000100
#define MGL_ENABLE_BIT 0x00002000
#define MGL_COLOR_BUFFER_BIT 0x00004000
