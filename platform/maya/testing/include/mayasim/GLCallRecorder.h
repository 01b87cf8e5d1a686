#pragma once
// Test control: counts the OpenGL calls a test executable makes while a recording is open. A test target
// that links `mayasimGLRecorder` gets the counted GL entry points from it; each counts its call when a
// recording is open and forwards to the OpenGL library's own function. Code linked into the executable
// reaches these definitions before the OpenGL library's, so plug-in code is counted without knowing it.
#include <map>
#include <string>

namespace mayasim {

struct GLCalls {
    int draws = 0;    // glDraw* and glMultiDraw* calls
    int uploads = 0;  // buffer and texture data handed to GL: glBufferData, glBufferSubData, glMapBuffer*,
                      // glTexImage*, glTexSubImage*
    std::map<std::string, int> byName;  // also glGenLists, glDeleteLists, glCallList and glUseProgram
};

// Counts from construction to destruction; recordings do not nest.
class GLCallRecording {
public:
    GLCallRecording();
    ~GLCallRecording();
    GLCallRecording(const GLCallRecording&) = delete;
    GLCallRecording& operator=(const GLCallRecording&) = delete;
    GLCalls calls() const;
};

// Whether the recorder's GL entry points are the ones this executable calls (it links the recorder).
bool glCallRecorderLinked();

}  // namespace mayasim
