// What the program lends the platform layer: the steps that rebuild GL
// resources after a new video mode, the event queues' pass, the screenshot
// before a swap, the projection modes apply, the fog re-scaling after a
// view-distance change, the pointer capture's source, the loading text and
// the joystick layer.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through platform_set_hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>

class joystick_device;

struct platform_hooks {
    // The GL rebuild after every new video mode, one slot a step, run in this
    // order; an empty step is skipped.
    std::function<void()> context_check_stencil;
    std::function<void()> context_delete_textures;
    std::function<void()> context_reset_gl_state;
    std::function<void()> context_init_extensions;
    std::function<void()> context_reload_textures;
    std::function<void()> context_rebuild_display_lists;
    std::function<void()> context_clear_node_caches;
    // The real-time, game-time and animation-time event queues, served once per
    // event-loop pass; empty: no queue is served.
    std::function<void()> event_queues;
    // Runs while the finished frame is still in the back buffer (the screenshot); empty: nothing.
    std::function<void()> before_swap;
    // The projection mode objects apply for a window size; empty: a plain full-window viewport.
    std::function<void(int width, int height)> reshape;
    // Re-scales the fog after an automatic view-distance change; empty: the fog is left alone.
    std::function<void(float old_distance, float new_distance)> fog_clip_distance;
    // Where pointer capture reads the interface pointer (window pixels, origin
    // bottom-left); empty: capture does nothing.
    std::function<void(int* x, int* y)> capture_pointer;
    // Shows a subtext on the loading screen; empty: the text goes nowhere.
    std::function<void(const std::string& text)> loading_text;
    // Where init_joystick finds its sticks; with either slot empty there are no joysticks.
    // Starts the joystick layer: the number of sticks plugged in, -1 when the layer cannot start.
    std::function<int()> joystick_start;
    // Opens stick index (0 or 1); null when it cannot be opened.
    std::function<std::unique_ptr<joystick_device>(int index)> joystick_open;
};

// Installs the platform layer's hooks, replacing every slot.
void platform_set_hooks(platform_hooks hooks);
// The installed hooks.
const platform_hooks& platform_get_hooks();
