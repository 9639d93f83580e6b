/*
 * Turns a PipelineKey into a linked GL program that does the fixed-function vertex and pixel work.
 * Normalised clears the fields that cannot affect the result, Packed squeezes what is left into
 * one number, and BuildProgram writes it as constants in front of the two GLSL sources. Whatever
 * the key holds is thus fixed when the program is compiled, while matrices, light values and the
 * alpha reference come from the State block and can change without a new program. The vertex
 * source transforms and lights; the fragment source applies texture stage 0, adds specular and
 * tests alpha.
 */
#include "platform/gl/shaders.h"

#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/log/log.h"

namespace platform::gl {

namespace {

// Matrices arrive as Direct3D stores them (row-major, row vectors); read column-major by GLSL,
// M * v is then Direct3D's v * M.
const char* const kVertexSource = R"(layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuseStored;
layout(location = 3) in vec4 aSpecularStored;
// D3DCOLOR's bytes are B, G, R, A; where the attribute cannot say so, they are turned here.
#if COLOURS_AS_STORED
#define aDiffuse (aDiffuseStored.bgra)
#define aSpecular (aSpecularStored.bgra)
#else
#define aDiffuse aDiffuseStored
#define aSpecular aSpecularStored
#endif
layout(location = 4) in vec2 aTexCoord;

// Per draw: world-view rows, normal-matrix rows (the first one's w is the Power), material.
layout(location = 5) in vec4 aWorldView0;
layout(location = 6) in vec4 aWorldView1;
layout(location = 7) in vec4 aWorldView2;
layout(location = 8) in vec4 aWorldView3;
layout(location = 9) in vec4 aNormalRow0;
layout(location = 10) in vec4 aNormalRow1;
layout(location = 11) in vec4 aNormalRow2;
layout(location = 12) in vec4 aMaterialDiffuse;
layout(location = 13) in vec4 aMaterialAmbient;
layout(location = 14) in vec4 aMaterialSpecular;
layout(location = 15) in vec4 aMaterialEmissive;

out vec4 vDiffuse;
out vec3 vSpecular;
out vec2 vTexCoord;

bool Has(int flag) { return (uFlags & flag) != 0; }

vec4 Source(int source, vec4 material) {
    if (source == 1 && Has(HAS_DIFFUSE)) return aDiffuse;
    if (source == 2 && Has(HAS_SPECULAR)) return aSpecular;
    return material;
}

void main() {
    vTexCoord = Has(HAS_TEXCOORD) ? aTexCoord : vec2(0.0);
    if (Has(PRETRANSFORMED)) {
        // Pre-transformed: pixels with Direct3D's centres at integers, z as depth, 1/w.
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        gl_Position = vec4(ndc.x * w, ndc.y * w * uPixelOffset.z, (2.0 * aPosition.z - 1.0) * w, w);
        vDiffuse = Has(HAS_DIFFUSE) ? aDiffuse : vec4(1.0);
        vSpecular = Has(HAS_SPECULAR) ? aSpecular.rgb : vec3(0.0);
        return;
    }
    mat4 worldView = mat4(aWorldView0, aWorldView1, aWorldView2, aWorldView3);
    vec4 camera = worldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * camera;
    // Direct3D's clip z runs 0..w, GL's -w..w; rows run top-down in the back buffer, bottom-up
    // in the window (uPixelOffset.z is -1 when drawing straight into it).
    gl_Position = vec4(clip.x + clip.w * uPixelOffset.x,
                       (-clip.y + clip.w * uPixelOffset.y) * uPixelOffset.z,
                       2.0 * clip.z - clip.w, clip.w);
    if (!Has(LIGHTING)) {
        vDiffuse = Has(HAS_DIFFUSE) ? aDiffuse : vec4(1.0);
        vSpecular = Has(HAS_SPECULAR) ? aSpecular.rgb : vec3(0.0);
        return;
    }
    float power = aNormalRow0.w;
    vec4 md = Source(uMaterialSource.x, aMaterialDiffuse);
    vec4 ma = Source(uMaterialSource.y, aMaterialAmbient);
    vec4 ms = Source(uMaterialSource.z, aMaterialSpecular);
    vec4 me = Source(uMaterialSource.w, aMaterialEmissive);

    vec3 normal = vec3(0.0);
    if (Has(HAS_NORMAL)) {
        normal = mat3(aNormalRow0.xyz, aNormalRow1.xyz, aNormalRow2.xyz) * aNormal;
        if (Has(NORMALIZE) && dot(normal, normal) > 0.0) normal = normalize(normal);
    }
    vec3 ambient = uGlobalAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightDirection[i].xyz;
        float attenuation = 1.0;
        if (((uPointLights >> i) & 1) != 0) {
            vec3 d = uLightPosition[i].xyz - camera.xyz;
            float distance = length(d);
            if (distance > uLightPosition[i].w) continue;
            toLight = distance > 0.0 ? d / distance : vec3(0.0);
            vec3 a = uLightAttenuation[i].xyz;
            float sum = a.x + a.y * distance + a.z * distance * distance;
            attenuation = sum > 0.0 ? 1.0 / sum : 1.0;
        }
        ambient += attenuation * uLightAmbient[i].rgb;
        if (!Has(HAS_NORMAL)) continue;
        float nl = dot(normal, toLight);
        if (nl <= 0.0) continue;
        diffuse += attenuation * nl * uLightDiffuse[i].rgb;
        if (Has(SPECULAR_ENABLE)) {
            vec3 toEye = Has(LOCAL_VIEWER) ? normalize(-camera.xyz) : vec3(0.0, 0.0, -1.0);
            vec3 h = normalize(toEye + toLight);
            float nh = max(dot(normal, h), 0.0);
            float f = power == 0.0 ? 1.0 : (nh > 0.0 ? pow(nh, power) : 0.0);
            specular += attenuation * f * uLightSpecular[i].rgb;
        }
    }
    vDiffuse = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0),
                    clamp(md.a, 0.0, 1.0));
    vSpecular = clamp(ms.rgb * specular, 0.0, 1.0);
}
)";

// Operate knows codes 2 (first argument), 3 (second) and 4 (product); another code gives the
// vertex diffuse, which is what Operation's 0 relies on. Colour and alpha are worked out
// separately, each with its own code and arguments. Without texture coordinates the texel at (0,
// 0) of level 0 colours the whole draw. Specular is added after the texture, so the texture does
// not darken it. Alpha is rounded to 0..255 before the comparison, as the reference is an integer:
// 0.5 becomes int(127.5 + 0.5) = 128. Function 8 skips the test.
const char* const kFragmentSource = R"(in vec4 vDiffuse;
in vec3 vSpecular;
in vec2 vTexCoord;

uniform sampler2D uTexture;

out vec4 fragColor;

bool Has(int flag) { return (uFlags & flag) != 0; }

vec4 Argument(int arg, vec4 texel) {
    return arg == 2 ? texel : vDiffuse;  // D3DTA_TEXTURE, else diffuse (current at stage 0)
}

vec4 Operate(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    return vDiffuse;
}

bool Compare(int function, int a, int reference) {
    if (function == 1) return false;
    if (function == 2) return a < reference;
    if (function == 3) return a == reference;
    if (function == 4) return a <= reference;
    if (function == 5) return a > reference;
    if (function == 6) return a != reference;
    if (function == 7) return a >= reference;
    return true;
}

void main() {
    vec4 colour = vDiffuse;
    if (Has(HAS_TEXTURE) && !Has(STAGE_DISABLED)) {
        vec4 texel = Has(HAS_TEXCOORD) ? texture(uTexture, vTexCoord) : texelFetch(uTexture, ivec2(0), 0);
        colour.rgb = Operate(uStage.x, Argument(uStage.y, texel), Argument(uStage.z, texel)).rgb;
        colour.a = Operate(uStage.w, Argument(uAlphaTest.z, texel), Argument(uAlphaTest.w, texel)).a;
    }
    if (Has(SPECULAR_ENABLE)) colour.rgb = min(colour.rgb + vSpecular, vec3(1.0));
    if (uAlphaTest.x != 8 &&
        !Compare(uAlphaTest.x, int(colour.a * 255.0 + 0.5), uAlphaReference.x))
        discard;
    fragColor = colour;
}
)";

// What both stages share: the flag values, the uniform block, and the key's fields as
// constants, so that the compiler drops every branch the key decides.
const char* const kBlockSource = R"(layout(std140) uniform State {
    mat4 uProjection;
    vec4 uPixelOffset;
    vec4 uViewport;
    vec4 uGlobalAmbient;
    vec4 uLightDiffuse[MAX_LIGHTS];
    vec4 uLightSpecular[MAX_LIGHTS];
    vec4 uLightAmbient[MAX_LIGHTS];
    vec4 uLightPosition[MAX_LIGHTS];
    vec4 uLightDirection[MAX_LIGHTS];
    vec4 uLightAttenuation[MAX_LIGHTS];
    ivec4 uAlphaReference;
};
)";

// The text put in front of both shader sources. The #version line must come first, and the State
// block last, since its arrays are sized by MAX_LIGHTS. The arguments must follow the order of the
// format's %d marks. uStage holds the colour operation, its two arguments and the alpha operation;
// uAlphaTest holds the alpha function, an unused 0 and the two alpha arguments. The shaders pick
// these out by x, y, z and w, so a change of order here needs the same change there.
std::string Prelude(const PipelineKey& k) {
    // snprintf cuts what does not fit, so added constants must stay within this size.
    char text[2048];
    std::snprintf(text, sizeof text,
                  "%s"
                  "#define PRETRANSFORMED %d\n#define HAS_NORMAL %d\n#define HAS_DIFFUSE %d\n"
                  "#define HAS_SPECULAR %d\n#define HAS_TEXCOORD %d\n#define LIGHTING %d\n"
                  "#define NORMALIZE %d\n#define LOCAL_VIEWER %d\n#define SPECULAR_ENABLE %d\n"
                  "#define HAS_TEXTURE %d\n#define STAGE_DISABLED %d\n#define MAX_LIGHTS %d\n"
                  "const int uFlags = %d;\n"
                  "const int uLightCount = %d;\n"
                  "const int uPointLights = %d;\n"
                  "const ivec4 uMaterialSource = ivec4(%d, %d, %d, %d);\n"
                  "const ivec4 uStage = ivec4(%d, %d, %d, %d);\n"
                  "const ivec4 uAlphaTest = ivec4(%d, 0, %d, %d);\n",
                  kGlEs ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                          "#define COLOURS_AS_STORED 1\n"
                        : "#version 330 core\n#define COLOURS_AS_STORED 0\n",
                  kFlagPretransformed, kFlagHasNormal, kFlagHasDiffuse, kFlagHasSpecular,
                  kFlagHasTexCoord, kFlagLighting, kFlagNormalize, kFlagLocalViewer,
                  kFlagSpecularEnable, kFlagHasTexture, kFlagStageDisabled, kMaxLights, k.flags,
                  k.lightCount, k.pointLights, k.materialSource[0], k.materialSource[1],
                  k.materialSource[2], k.materialSource[3], k.colourOp, k.colourArgs[0],
                  k.colourArgs[1], k.alphaOp, k.alphaFunction, k.alphaArgs[0], k.alphaArgs[1]);
    return std::string(text) + kBlockSource;
}

// Returns a shader the caller must delete, or 0 once the driver's log has been written. GL joins
// the two strings in order; the null lengths mean that both end at their terminator.
GLuint Compile(GLenum type, const std::string& prelude, const char* source) {
    GLuint shader = glCreateShader(type);
    const char* parts[] = {prelude.c_str(), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char driverLog[2048] = {};
        glGetShaderInfoLog(shader, sizeof driverLog, nullptr, driverLog);
        log::Error(log::Format("veerbird_gl: %s shader does not compile: %s",
                               type == GL_VERTEX_SHADER ? "vertex" : "fragment", driverLog));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Keeps the three operations the fragment source carries out, with Direct3D's own values 2, 3 and
// 4. The rest become 0, so they share one program that passes the diffuse colour through.
GLint Operation(GLint op) {
    return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE ? op : 0;
}

// At stage 0 the current colour is the diffuse one, so both become 0 and need no separate
// programs.
GLint Argument(GLint arg) {
    return arg == D3DTA_TEXTURE ? arg : 0;
}

}  // namespace

// Keys that would draw the same come out equal, so they can share a program. Fields not copied
// keep the values a new PipelineKey starts with.
PipelineKey PipelineKey::Normalised() const {
    PipelineKey k;
    k.flags = flags;
    // Pre-transformed vertices leave the vertex shader before the lighting, so their light and
    // material fields cannot matter.
    const bool lit = (flags & kFlagLighting) && !(flags & kFlagPretransformed);
    if (lit) {
        k.lightCount = lightCount;
        // Drops the bits of lights past the count: with lightCount 3 the mask is 7, and
        // pointLights 13 (1101) becomes 5 (0101).
        k.pointLights = pointLights & ((1 << lightCount) - 1);
        // 1 takes the vertex diffuse and 2 the vertex specular; anything else means the material's
        // own colour.
        for (int i = 0; i < 4; ++i)
            k.materialSource[i] =
                materialSource[i] == 1 || materialSource[i] == 2 ? materialSource[i] : 0;
    }
    // The same condition as in the fragment main: without it the stage is skipped and its
    // operations and arguments have no effect.
    if ((flags & kFlagHasTexture) && !(flags & kFlagStageDisabled)) {
        k.colourOp = Operation(colourOp);
        k.alphaOp = Operation(alphaOp);
        for (int i = 0; i < 2; ++i) {
            k.colourArgs[i] = Argument(colourArgs[i]);
            k.alphaArgs[i] = Argument(alphaArgs[i]);
        }
    }
    // Values outside 1..7 become 8, for which the shader leaves the test out.
    k.alphaFunction = alphaFunction >= 1 && alphaFunction <= 7 ? alphaFunction : 8;
    return k;
}

// Packs the normalised key into 50 bits: 12 of flags, then 12 for lights, 8 for material sources,
// 14 for the stage and 4 for the alpha function. A field that outgrows its width loses its high
// bits, and two different pipelines could then get the same number. Widths may grow while the sum
// stays within 64.
std::uint64_t PipelineKey::Packed() const {
    const PipelineKey k = Normalised();
    std::uint64_t p = static_cast<std::uint64_t>(k.flags) & 0xFFF;
    // Moves the earlier fields up and puts the new one at the bottom: 0x5 followed by put(3, 4)
    // gives 0x53.
    const auto put = [&p](GLint value, int bits) {
        p = p << bits | (static_cast<std::uint64_t>(value) & ((1u << bits) - 1));
    };
    put(k.lightCount, 4);
    put(k.pointLights, 8);
    for (GLint m : k.materialSource) put(m, 2);
    put(k.colourOp, 3);
    put(k.colourArgs[0], 2);
    put(k.colourArgs[1], 2);
    put(k.alphaOp, 3);
    put(k.alphaArgs[0], 2);
    put(k.alphaArgs[1], 2);
    put(k.alphaFunction, 4);
    return p;
}

// Needs a current GL context. Returns 0 on failure; on success the new program is left in use and
// belongs to the caller. Normalising here keeps the constants in step with Packed, which does the
// same.
GLuint BuildProgram(const PipelineKey& key) {
    const std::string prelude = Prelude(key.Normalised());
    GLuint vs = Compile(GL_VERTEX_SHADER, prelude, kVertexSource);
    // Compiled even when the vertex shader failed, so that one run logs the errors of both.
    GLuint fs = Compile(GL_FRAGMENT_SHADER, prelude, kFragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps attached shaders until the program itself goes, so they can be given up now whether
    // or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char driverLog[2048] = {};
        glGetProgramInfoLog(program, sizeof driverLog, nullptr, driverLog);
        log::Error(log::Format("veerbird_gl: the pipeline program does not link: %s", driverLog));
        glDeleteProgram(program);
        return 0;
    }
    // GLSL 3.30 and ES 3.00 cannot state a block's binding in the source, so it is set once per
    // program here.
    const GLuint block = glGetUniformBlockIndex(program, "State");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, kStateBlockBinding);
    glUseProgram(program);
    // glUniform1i writes to the program in use, hence the glUseProgram before it. When the key
    // uses no texture the location may be -1, which GL ignores.
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    return program;
}

}  // namespace platform::gl
