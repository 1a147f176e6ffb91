#pragma once

// GLSL ES 3.00 sources of the renderer's programs. Instance attributes: the model
// matrix in locations 3-6, the colour in 7, parameters in 8 (x: emission, y: stripes).

namespace engine::shaders {

// Depth fog: the colour drifts towards the backdrop with distance from the eye, so
// lower rings recede. Computed per vertex, like the lighting: the fragment stages
// stay trivial, which is what a software rasteriser pays for.
#define BRIMTOL_FOG                                                                       \
    "uniform vec3 uCameraPosition;\n"                                                     \
    "uniform vec3 uFogColor;\n"                                                           \
    "uniform vec3 uFog;\n" /* start distance, end distance, strength */                   \
    "float FogAt(vec3 world) {\n"                                                         \
    "    return smoothstep(uFog.x, uFog.y, distance(world, uCameraPosition)) * uFog.z;\n" \
    "}\n"

#define BRIMTOL_INSTANCE_INPUTS               \
    "layout(location = 3) in vec4 aModel0;\n" \
    "layout(location = 4) in vec4 aModel1;\n" \
    "layout(location = 5) in vec4 aModel2;\n" \
    "layout(location = 6) in vec4 aModel3;\n" \
    "layout(location = 7) in vec4 aColor;\n"  \
    "layout(location = 8) in vec4 aParams;\n"

#define BRIMTOL_PASS_THROUGH_FRAGMENT \
    "#version 300 es\n"               \
    "precision mediump float;\n"      \
    "in vec4 vColor;\n"               \
    "out vec4 fragColor;\n"           \
    "void main() {\n"                 \
    "    fragColor = vColor;\n"       \
    "}\n"

// Self-illuminated diffuse: `emission` of the colour shows regardless of light, the
// rest is lit by one key light over a soft ambient floor, with a small highlight.
// Faces are flat, so lighting the vertices loses only the highlight's roundness. The normal
// goes through the inverse transpose of the model's rotation and scale, without inverting.
#define BRIMTOL_LIT_LIGHTING                                                                       \
    "    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);\n"                                 \
    "    vec4 world = model * vec4(aPosition, 1.0);\n"                                             \
    "    mat3 m = mat3(model);\n"                                                                  \
    "    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));\n"                 \
    "    vec3 n = normalize(m * (aNormal / max(scale2, vec3(1e-8))));\n"                           \
    "    vec3 toEye = normalize(uCameraPosition - world.xyz);\n"                                   \
    "    float emission = aParams.x;\n"                                                            \
    "    float diffuse = max(dot(n, uLightDirection), 0.0);\n"                                     \
    "    float lighting = mix(uLight.x + (1.0 - uLight.x) * diffuse, 1.0, emission);\n"            \
    "    float highlight = pow(max(dot(n, normalize(uLightDirection + toEye)), 0.0), uLight.z);\n" \
    "    vec3 shine = vec3(highlight * uLight.y * (1.0 - emission));\n"                            \
    "    float fog = FogAt(world.xyz);\n"                                                          \
    "    vColor = vec4(mix(aColor.rgb * lighting + shine, uFogColor, fog), aColor.a);\n"           \
    "    gl_Position = uViewProjection * world;\n"

#define BRIMTOL_LIT_INPUTS                                                        \
    "#version 300 es\n"                                                           \
    "layout(location = 0) in vec3 aPosition;\n"                                   \
    "layout(location = 1) in vec3 aNormal;\n" BRIMTOL_INSTANCE_INPUTS BRIMTOL_FOG \
    "uniform mat4 uViewProjection;\n"                                             \
    "uniform vec3 uLightDirection;\n"                                             \
    "uniform vec3 uLight;\n" /* ambient, highlight strength, shininess */         \
    "out vec4 vColor;\n"

inline constexpr const char* kLitVertex =
    BRIMTOL_LIT_INPUTS "void main() {\n" BRIMTOL_LIT_LIGHTING "}\n";

inline constexpr const char* kLitFragment = BRIMTOL_PASS_THROUGH_FRAGMENT;

// The lit surface with diagonal stripes (parameter y) in the mesh's own space, so they turn
// and shrink with it: a program of its own, so plain surfaces keep the cheapest fragment
// stage. Both band colours are lit and fogged per vertex; the fragment stage only picks
// between them, softening the edge between two bands over about a pixel.
inline constexpr const char* kStripedVertex = BRIMTOL_LIT_INPUTS
    "out vec4 vStripeColor;\n"
    "out float vStripe;\n"
    "void main() {\n" BRIMTOL_LIT_LIGHTING
    "    vec3 stripe = mix(aColor.rgb, vec3(1.0), aParams.y);\n"
    "    vStripeColor = vec4(mix(stripe * lighting + shine, uFogColor, fog), aColor.a);\n"
    // One light and one dark band every 0.45 units across a face lying flat.
    "    vStripe = dot(aPosition, vec3(1.6));\n"
    "}\n";

inline constexpr const char* kStripedFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "in vec4 vColor;\n"
    "in vec4 vStripeColor;\n"
    "in float vStripe;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float wave = abs(fract(vStripe) * 2.0 - 1.0);\n"
    "    float edge = min(fwidth(vStripe), 0.5);\n"
    "    fragColor = mix(vColor, vStripeColor, smoothstep(0.5 - edge, 0.5 + edge, wave));\n"
    "}\n";

inline constexpr const char* kSpriteVertex =
    "#version 300 es\n"
    "layout(location = 0) in vec3 aPosition;\n"
    "layout(location = 2) in vec2 aUv;\n" BRIMTOL_INSTANCE_INPUTS BRIMTOL_FOG
    "uniform mat4 uViewProjection;\n"
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);\n"
    "    vUv = aUv;\n"
    "    vColor = vec4(mix(aColor.rgb, uFogColor, FogAt(world.xyz)), aColor.a);\n"
    "    gl_Position = uViewProjection * world;\n"
    "}\n";

inline constexpr const char* kSpriteFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform sampler2D uTexture;\n"
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = texture(uTexture, vUv) * vColor;\n"
    "}\n";

// Camera-facing squares around each particle, drawn as soft round dots.
inline constexpr const char* kParticleVertex =
    "#version 300 es\n"
    "layout(location = 0) in vec2 aCorner;\n"
    "layout(location = 1) in vec4 aCenterSize;\n"
    "layout(location = 2) in vec4 aColor;\n" BRIMTOL_FOG
    "uniform mat4 uViewProjection;\n"
    "uniform vec3 uCameraRight;\n"
    "uniform vec3 uCameraUp;\n"
    "out vec2 vCorner;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "    vec3 offset = (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCenterSize.w;\n"
    "    vec3 world = aCenterSize.xyz + offset;\n"
    "    vCorner = aCorner;\n"
    "    vColor = vec4(mix(aColor.rgb, uFogColor, FogAt(world)), aColor.a);\n"
    "    gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

inline constexpr const char* kParticleFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "in vec2 vCorner;\n"
    "in vec4 vColor;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float r = length(vCorner) * 2.0;\n"
    "    float alpha = vColor.a * (1.0 - smoothstep(0.45, 1.0, r));\n"
    "    if (alpha <= 0.004) discard;\n"
    "    fragColor = vec4(vColor.rgb, alpha);\n"
    "}\n";

// A ribbon whose vertices carry their own opacity in w.
inline constexpr const char* kTrailVertex =
    "#version 300 es\n"
    "layout(location = 0) in vec4 aPositionAlpha;\n" BRIMTOL_FOG
    "uniform mat4 uViewProjection;\n"
    "uniform vec4 uColor;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "    vec3 world = aPositionAlpha.xyz;\n"
    "    vColor = vec4(mix(uColor.rgb, uFogColor, FogAt(world)), uColor.a * aPositionAlpha.w);\n"
    "    gl_Position = uViewProjection * vec4(world, 1.0);\n"
    "}\n";

inline constexpr const char* kTrailFragment = BRIMTOL_PASS_THROUGH_FRAGMENT;

// One triangle over the whole viewport, from no vertex data, at the far plane so
// only what nothing else covers is filled. Its corners extend the gradient past the
// viewport, so interpolation gives the exact colours at the top and bottom edges.
inline constexpr const char* kBackgroundVertex =
    "#version 300 es\n"
    "uniform vec4 uTopColor;\n"
    "uniform vec4 uBottomColor;\n"
    "out vec4 vColor;\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
    "    vColor = vec4(mix(uBottomColor.rgb, uTopColor.rgb, p.y * 0.5 + 0.5), 1.0);\n"
    "    gl_Position = vec4(p, 1.0, 1.0);\n"
    "}\n";

inline constexpr const char* kBackgroundFragment = BRIMTOL_PASS_THROUGH_FRAGMENT;

#undef BRIMTOL_LIT_LIGHTING
#undef BRIMTOL_LIT_INPUTS
#undef BRIMTOL_FOG
#undef BRIMTOL_INSTANCE_INPUTS
#undef BRIMTOL_PASS_THROUGH_FRAGMENT

}  // namespace engine::shaders
