// The drawer's programs: the vertex shader, and a fragment program made for
// each combine text, discard text and shape, linked on first use.
#include <algorithm>
#include <string>

#include "platform/gldraw/gldraw_internal.h"

namespace win::gldraw {

// Turns a DrawState into a linked GL program. ShapeOf reduces the state to what is written into
// the text as constants, ProgramFor looks that up together with the two texts, and on a miss Link
// builds, compiles and links a fragment shader with the shared vertex shader. A failure yields a
// Program named 0, which is stored like the rest and so is not tried again. Linking needs a
// current context and a vertexShader compiled beforehand.
const char* const kVertexShaderText = R"(#version 120
attribute vec4 aPosition;
attribute vec4 aDiffuse;
attribute vec4 aSpecular;
attribute vec4 aUv;
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec4 vUv;
void main() {
    gl_Position = aPosition;
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vUv = aUv;
}
)";

namespace {

// The combine text becomes the body of Combine and sees only its parameters and the globals; the
// discard text is a condition inside main. The order matters: discard, combine, alpha test, then
// fog, which touches rgb alone.
std::string FragmentShaderText(const std::string& combine, const std::string& discardWhen, const ProgramShape& shape) {
    std::string text = R"(#version 120
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec4 uFactor;
uniform vec4 uFogColour;
uniform float uAlphaReference;
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec4 vUv;
vec4 Combine(vec4 diffuse, vec4 specular, vec4 tex0, vec4 tex1, vec4 factor) {
)";
    text += combine.empty() ? "return diffuse * tex0;" : combine;
    text += "\n}\nvoid main() {\n";
    for (int unit = 0; unit < 2; ++unit) {
        const std::string n = std::to_string(unit);
        text += "    vec4 tex" + n + " = ";
        text += shape.textured[unit]
                    ? "texture2D(uTexture" + n + (shape.coordinates[unit] == 1 ? ", vUv.zw);\n" : ", vUv.xy);\n")
                    : "vec4(1.0);\n";
    }
    if (!discardWhen.empty()) text += "    if (" + discardWhen + ") discard;\n";
    text += "    vec4 colour = clamp(Combine(vDiffuse, vSpecular, tex0, tex1, uFactor), 0.0, 1.0);\n";
    if (shape.alphaFunction != 7) {
        // The fragment's alpha in 0..255 against the reference: dropped
        // unless the function holds.
        static const char* const kHolds[7] = {"false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r"};
        // Rounds alpha to a whole number so that equality tests work: 0.5 gives floor(128.0) =
        // 128. The reference must therefore be on the 0..255 scale too.
        text += "    float a = floor(colour.a * 255.0 + 0.5);\n    float r = uAlphaReference;\n";
        text += std::string("    if (!(") + kHolds[std::clamp(shape.alphaFunction, 0, 6)] + ")) discard;\n";
    }
    // The specular alpha carries the fog factor: 1 keeps the fragment's colour, 0 leaves pure fog
    // colour.
    if (shape.fog) text += "    colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(vSpecular.a, 0.0, 1.0));\n";
    text += "    gl_FragColor = colour;\n}\n";
    return text;
}

}  // namespace

ProgramShape Drawer::Impl::ShapeOf(const DrawState& state) const {
    ProgramShape shape;
    for (int unit = 0; unit < 2; ++unit) {
        shape.textured[unit] = Textured(state.units[unit]);
        // Folds every value but 1 to 0, as the shader text does, so that equal programs are not
        // linked twice under different keys.
        shape.coordinates[unit] = state.units[unit].coordinates == 1 ? 1 : 0;
    }
    shape.fog = state.fog;
    shape.alphaFunction = state.alphaTest ? static_cast<int>(state.alphaFunction) : 7;
    return shape;
}

Drawer::Impl::Program& Drawer::Impl::ProgramFor(const DrawState& state) {
    const ProgramShape shape = ShapeOf(state);
    if (lastKey != nullptr && std::get<0>(*lastKey) == shape && std::get<1>(*lastKey) == state.combine &&
        std::get<2>(*lastKey) == state.discardWhen)
        return *lastProgram;
    auto found = programs.find(ProgramView{shape, state.combine, state.discardWhen});
    if (found == programs.end())
        found = programs.emplace(ProgramKey{shape, state.combine, state.discardWhen}, Link(state, shape)).first;
    // A std::map never moves its nodes on insertion, so both pointers outlast later additions.
    lastKey = &found->first;
    lastProgram = &found->second;
    return found->second;
}

Drawer::Impl::Program Drawer::Impl::Link(const DrawState& state, const ProgramShape& shape) {
    Program out;
    const std::string text = FragmentShaderText(state.combine, state.discardWhen, shape);
    const GLuint fragment = Compile(kFragmentShader, text.c_str());
    if (!fragment) return out;
    GLuint program = gl.createProgram();
    gl.attachShader(program, vertexShader);
    gl.attachShader(program, fragment);
    // Locations take effect at the link, so they are bound before it. The same four numbers in
    // each program let one set of attribute pointers serve them all.
    gl.bindAttribLocation(program, 0, "aPosition");
    gl.bindAttribLocation(program, 1, "aDiffuse");
    gl.bindAttribLocation(program, 2, "aSpecular");
    gl.bindAttribLocation(program, 3, "aUv");
    gl.linkProgram(program);
    // GL keeps an attached shader alive until its program goes, so this only gives up our name for
    // it.
    gl.deleteShader(fragment);
    GLint linked = 0;
    gl.getProgramiv(program, kLinkStatus, &linked);
    if (!linked) {
        gl.deleteProgram(program);
        return out;
    }
    out.name = program;
    // A uniform the linker dropped as unused has location -1, and GL ignores values set there.
    out.texture0 = gl.getUniformLocation(program, "uTexture0");
    out.texture1 = gl.getUniformLocation(program, "uTexture1");
    out.factor = gl.getUniformLocation(program, "uFactor");
    out.fogColour = gl.getUniformLocation(program, "uFogColour");
    out.alphaReference = gl.getUniformLocation(program, "uAlphaReference");
    // The samplers read units 0 and 1 for good.
    gl.useProgram(program);
    // Keeps the record in step with the call above; otherwise a later batch could skip a program
    // switch it needs.
    applied.program = program;
    gl.uniform1i(out.texture0, 0);
    gl.uniform1i(out.texture1, 1);
    return out;
}

GLuint Drawer::Impl::Compile(GLenum kind, const char* text) {
    const GLuint shader = gl.createShader(kind);
    gl.shaderSource(shader, 1, &text, nullptr);
    gl.compileShader(shader);
    GLint compiled = 0;
    gl.getShaderiv(shader, kCompileStatus, &compiled);
    if (!compiled) {
        gl.deleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace win::gldraw
