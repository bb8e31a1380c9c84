// Controls of OpenGL on windows (platform/win/wgl.h) that the original did not
// have: the host libraries behind "opengl32.dll" and "glu32.dll", and the SGIS
// multitexture stand-in. The program's own code never needs these; start-up
// code and tests do.
#pragma once

#include <string>

namespace win::layer {

// Makes "opengl32.dll" and "glu32.dll" loadable (LoadLibraryA). Done when the
// program starts; again after an UnregisterModule, or to undo a
// RegisterModule of either name. "opengl32.dll" gives the 24 wgl calls and
// every "gl" name its host library has (then the host's own GL lookup,
// host::Host::GlFunction), with glGetString, glReadBuffer and glReadPixels
// seen first by the layer (the SGIS extension name; the kept front buffer).
// "glu32.dll" gives every "glu" name of its host library.
void RegisterOpenGlModules();

// The host libraries, opened by name (dlopen) when a module is loaded:
// "libGL.so.1" and "libGLU.so.1" by default. When one is empty or does not
// open, LoadLibraryA of its module fails with ERROR_MOD_NOT_FOUND. A library
// once opened stays open.
inline constexpr const char* kDefaultGlLibrary = "libGL.so.1";
inline constexpr const char* kDefaultGluLibrary = "libGLU.so.1";
void SetOpenGlLibraries(const std::string& gl, const std::string& glu);

// The SGIS multitexture stand-in, on by default. While it is on and the
// driver names GL_ARB_multitexture, glGetString(GL_EXTENSIONS) through
// "opengl32.dll" also names GL_SGIS_multitexture and wglGetProcAddress gives
// its three calls, which take unit GL_TEXTURE0_SGIS + n as ARB unit n. Off,
// neither the name nor the calls are there.
void SetSgisMultitexture(bool on);

}  // namespace win::layer
