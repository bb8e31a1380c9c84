// The drawer's OpenGL entry points, looked up by name through the host.
#include "platform/gldraw/gldraw_gl.h"

namespace win::gldraw {
namespace {

// Fills a table of OpenGL function pointers by asking the host for each entry point by its name.
// The work runs in one pass: ResolveAll names each function beside the member that takes it, and
// Resolve does a single lookup, stores the pointer and reports whether it was found. F is deduced
// from the member, so the cast adopts whatever signature the table declares; neither compiler nor
// host checks it against the real function. The filled table is the only result, as no state is
// kept here.
template <typename F>
bool Resolve(host::Host& h, const char* name, F* out) {
    *out = reinterpret_cast<F>(h.GlFunction(name));
    // The null is stored before it is reported, so a failed lookup overwrites what the member
    // held.
    return *out != nullptr;
}

}  // namespace

// Stops at the first name the host lacks, leaving the table part filled: with glScissor missing,
// enable, disable and viewport are set, scissor is null, and clearColor onwards keep their earlier
// values. After false, treat the whole table as unusable.
bool ResolveAll(host::Host& h, Gl& g) {
    // Each name is paired with its member by hand. A member added to Gl needs its own term here,
    // or it stays null while the result is still true.
    return Resolve(h, "glEnable", &g.enable) && Resolve(h, "glDisable", &g.disable) &&
           Resolve(h, "glViewport", &g.viewport) && Resolve(h, "glScissor", &g.scissor) &&
           Resolve(h, "glClearColor", &g.clearColor) && Resolve(h, "glClearDepth", &g.clearDepth) &&
           Resolve(h, "glClear", &g.clear) && Resolve(h, "glColorMask", &g.colorMask) &&
           Resolve(h, "glDepthMask", &g.depthMask) && Resolve(h, "glDepthFunc", &g.depthFunc) &&
           Resolve(h, "glBlendFunc", &g.blendFunc) && Resolve(h, "glPixelStorei", &g.pixelStorei) &&
           Resolve(h, "glReadPixels", &g.readPixels) && Resolve(h, "glGenTextures", &g.genTextures) &&
           Resolve(h, "glDeleteTextures", &g.deleteTextures) &&
           Resolve(h, "glBindTexture", &g.bindTexture) && Resolve(h, "glActiveTexture", &g.activeTexture) &&
           Resolve(h, "glTexImage2D", &g.texImage2D) && Resolve(h, "glTexSubImage2D", &g.texSubImage2D) &&
           Resolve(h, "glTexParameteri", &g.texParameteri) && Resolve(h, "glGenFramebuffers", &g.genFramebuffers) &&
           Resolve(h, "glDeleteFramebuffers", &g.deleteFramebuffers) &&
           Resolve(h, "glBindFramebuffer", &g.bindFramebuffer) &&
           Resolve(h, "glFramebufferTexture2D", &g.framebufferTexture2D) &&
           Resolve(h, "glFramebufferRenderbuffer", &g.framebufferRenderbuffer) &&
           Resolve(h, "glCheckFramebufferStatus", &g.checkFramebufferStatus) &&
           Resolve(h, "glGenRenderbuffers", &g.genRenderbuffers) &&
           Resolve(h, "glDeleteRenderbuffers", &g.deleteRenderbuffers) &&
           Resolve(h, "glBindRenderbuffer", &g.bindRenderbuffer) &&
           Resolve(h, "glRenderbufferStorage", &g.renderbufferStorage) &&
           Resolve(h, "glCreateShader", &g.createShader) && Resolve(h, "glShaderSource", &g.shaderSource) &&
           Resolve(h, "glCompileShader", &g.compileShader) && Resolve(h, "glGetShaderiv", &g.getShaderiv) &&
           Resolve(h, "glDeleteShader", &g.deleteShader) && Resolve(h, "glCreateProgram", &g.createProgram) &&
           Resolve(h, "glAttachShader", &g.attachShader) &&
           Resolve(h, "glBindAttribLocation", &g.bindAttribLocation) &&
           Resolve(h, "glLinkProgram", &g.linkProgram) && Resolve(h, "glGetProgramiv", &g.getProgramiv) &&
           Resolve(h, "glUseProgram", &g.useProgram) && Resolve(h, "glDeleteProgram", &g.deleteProgram) &&
           Resolve(h, "glGetUniformLocation", &g.getUniformLocation) && Resolve(h, "glUniform1i", &g.uniform1i) &&
           Resolve(h, "glUniform1f", &g.uniform1f) && Resolve(h, "glUniform4f", &g.uniform4f) &&
           Resolve(h, "glEnableVertexAttribArray", &g.enableVertexAttribArray) &&
           Resolve(h, "glVertexAttribPointer", &g.vertexAttribPointer) && Resolve(h, "glDrawArrays", &g.drawArrays) &&
           Resolve(h, "glGenBuffers", &g.genBuffers) && Resolve(h, "glBindBuffer", &g.bindBuffer) &&
           Resolve(h, "glBufferData", &g.bufferData) && Resolve(h, "glBufferSubData", &g.bufferSubData) &&
           Resolve(h, "glFlush", &g.flush);
}

}  // namespace win::gldraw
