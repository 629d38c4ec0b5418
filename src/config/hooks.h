// What the program lends the configuration layer: binding a cup's or event's
// icon texture under its name, which the texture module above does.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through config_set_hooks.
#pragma once

#include <functional>

struct config_hooks {
    // Binds the icon texture under the binding name; empty: icons are not bound.
    std::function<void(const char* binding, const char* texture)> bind_icon;
};

// Installs the configuration layer's hooks, replacing every slot.
void config_set_hooks(config_hooks hooks);
// The installed hooks.
const config_hooks& config_get_hooks();
