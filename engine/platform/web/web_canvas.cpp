/*
 * Creates a WebGL 2 context on a page's canvas and keeps its drawing buffer matched to the
 * canvas's size on the page. Context events only set flags: a loss raises lost_, and a restoration
 * clears it and raises restored_, which TakeRestored hands out once. No resize event is listened
 * to here, so Update has to be called again for a new layout or pixel ratio to take effect.
 */
#include "engine/platform/web/web_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace engine {

std::unique_ptr<WebCanvas> WebCanvas::Open(const std::string& selector, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The picture covers the page: no alpha to blend with it, no multisampling to pay for on a
    // phone, and no stencil, which nothing uses.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) {
        error = "this browser has no WebGL 2 for the canvas " + selector;
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebCanvas> canvas(new WebCanvas(selector, static_cast<int>(context)));
    // The callbacks keep a raw pointer to the canvas, which works because the heap object keeps
    // its address when the unique_ptr moves.
    canvas->InstallCallbacks();
    return canvas;
}

WebCanvas::WebCanvas(std::string selector, int context)
    : selector_(std::move(selector)), context_(context) {}

WebCanvas::~WebCanvas() {
    // The handlers are removed first, because a later event would otherwise write into a destroyed
    // object.
    emscripten_set_webglcontextlost_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), nullptr, EM_FALSE, nullptr);
    emscripten_webgl_destroy_context(context_);
}

void WebCanvas::InstallCallbacks() {
    // Returning true asks the browser to give the context back when it can.
    emscripten_set_webglcontextlost_callback(selector_.c_str(), this, EM_FALSE,
                                             [](int, const void*, void* self) -> EM_BOOL {
                                                 static_cast<WebCanvas*>(self)->lost_ = true;
                                                 return EM_TRUE;
                                             });
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), this, EM_FALSE,
                                                 [](int, const void*, void* self) -> EM_BOOL {
                                                     auto* canvas = static_cast<WebCanvas*>(self);
                                                     canvas->lost_ = false;
                                                     // A restored context comes back without its
                                                     // textures, buffers and shaders, so the flag stays
                                                     // up until it is taken.
                                                     canvas->restored_ = true;
                                                     return EM_TRUE;
                                                 });
}

float WebCanvas::DevicePixelRatio() const {
    return static_cast<float>(emscripten_get_device_pixel_ratio());
}

void WebCanvas::Update(float maxPixelRatio) {
    double width = 0.0;
    double height = 0.0;
    emscripten_get_element_css_size(selector_.c_str(), &width, &height);
    cssSize_ = {static_cast<float>(width), static_cast<float>(height)};
    // The inner max keeps the upper bound from falling below 1, as clamp requires. With a limit of
    // 2, a device ratio of 3 gives 2, so a 390 by 844 canvas gets 780 by 1688 pixels; a ratio of
    // 0.8 gives 1.
    pixelRatio_ = std::clamp(DevicePixelRatio(), 1.0f, std::max(1.0f, maxPixelRatio));
    const glm::ivec2 size(static_cast<int>(std::lround(width * pixelRatio_)),
                          static_cast<int>(std::lround(height * pixelRatio_)));
    if (size != framebufferSize_) {
        // Setting the size clears the canvas even when the numbers are the same, so it is done
        // only on a change.
        emscripten_set_canvas_element_size(selector_.c_str(), size.x, size.y);
        framebufferSize_ = size;
    }
}

bool WebCanvas::TakeRestored() {
    const bool restored = restored_;
    restored_ = false;
    return restored;
}

}  // namespace engine
