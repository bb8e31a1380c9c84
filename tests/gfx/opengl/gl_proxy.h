// A recording stand-in for "opengl32.dll" and "glu32.dll" and for the window
// pixel-format calls: every call is kept as its name and arguments, and the
// answers (strings, texture names, pixel formats, read-back pixels) come from
// a state the test sets. Uploaded texels are kept for inspection.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/opengl/glconst.h"
#include "platform/basetypes.h"
#include "platform/win/wgl.h"

namespace gltest {

using namespace OpenGL;

// "name a b c": the call's name and its numeric arguments (%g).
template <typename... Args>
std::string Call(const char* name, Args... args) {
    std::string text = name;
    char number[64];
    ((std::snprintf(number, sizeof number, " %g", static_cast<double>(args)), text += number), ...);
    return text;
}

struct Upload {
    bool sub;
    int level;
    int internalFormat;  // 0 for sub-image uploads
    int width, height;
    GLenum format, type;
    std::vector<u8> data;
};

struct ProxyState {
    // Answers.
    std::string vendor = "Proxy Vendor";
    std::string renderer = "Proxy Renderer";
    std::string version = "1.1";
    std::string extensions = "GL_EXT_texture_edge_clamp";
    bool stringsNull = false;
    bool contextResult = true;
    win::BOOL makeCurrentResult = 1;
    int chooseResult = 1;
    win::BOOL setResult = 1;
    int currentFormat = 0;
    win::PIXELFORMATDESCRIPTOR described{};  // what DescribePixelFormat answers
    std::vector<u8> frontBuffer;              // bytes glReadPixels hands out
    // Records.
    std::vector<std::string> calls;
    std::vector<Upload> uploads;
    GLuint nextName = 1;
    int swaps = 0;
    int loads = 0;
};
extern ProxyState gProxy;

// Registers both modules (every name the back end resolves, less the one
// left out) and installs the pixel-format fakes; resets the state and the
// loader. Remove undoes all of it.
void InstallProxy(const char* leaveOut = nullptr, bool withGlu = true);
void RemoveProxy();

// The descriptor of an acceptable format: double-buffered RGBA, 16 colour
// and 16 depth bits.
win::PIXELFORMATDESCRIPTOR GoodFormat();

// Calls recorded since the last Clear, and how many equal the text.
void ClearCalls();
int Count(const std::string& call);
int CountPrefix(const std::string& prefix);
// Whether the expected calls occur in this order (others may come between).
bool InOrder(const std::vector<std::string>& expected);

}  // namespace gltest
