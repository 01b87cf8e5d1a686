#pragma once
// GL start-up of the process, the system's GL error reporting and the process-wide program manager.
#include <cstdio>

#include "YgloShader.h"

template <class T>
class Ybbox3;

/// The one-time GL start-up; every draw path calls it before its first GL call. Throws nothing.
void yMavoGLInit();
/// The one program manager of the process.
Yglo::ShaderProgramManager* yMavoGLShaderProgramManager();
/// The name the error report gives a GL error code.
const char* yMavoGLErrorName(unsigned error);
/// Drains the GL error queue, writing "Mavo OpenGL error in file <file>[<line>]: <name>" per error to `out`;
/// returns how many errors it took. Reports only: callers carry on.
int yMavoGLReportErrors(const char* file, int line, std::FILE* out = stderr);
/// The handler the start-up installs into the object wrappers: one line on the error stream per GL error.
void yMavoGLErrorHandler(const char* file, long line, const char* text);
/// Immediate-mode wire box in the current colour and line width: top face, bottom face, then the uprights.
void yMavoGLDrawBBox(const Ybbox3<float>& box);

#define YMAVO_GL_CHECK() yMavoGLReportErrors(__FILE__, __LINE__)
