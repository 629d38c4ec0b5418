// Key names, key bindings per game mode, and the keyboard dispatcher.
//
// Every screen declares its bindings once at registration (mode_bindings.h):
// in mode M these keys (a fixed key string, or a configurable one read from a
// parameter), or every key not bound otherwise, go to this handler. The key
// string stays owned by the registrant and must outlive the keymap. A binding
// changed in the controls screen takes effect the next time its mode is
// entered. Presses and releases are both dispatched: every handler looks at
// the release flag itself. Nothing is dispatched while a mode switch is pending.
//
// Keys are named by their SDL 1.2 key codes (0..321): a single 7-bit
// character names itself ("a" is 97, "A" 65), longer names are matched
// ignoring case ("space", "left_shift", "KP.", "KP0", "KP+", "CHR_37").
// Codes above 255 are special keys.
#pragma once

#include "platform/mode_bindings.h"

#include <functional>
#include <string>
#include <vector>

constexpr int NUM_KEY_NAMES = 322;

using key_string_func_t = const char* (*)();
using key_handler_t = std::function<int(int key, bool special, bool release, int x, int y)>;

// One key of a key string.
struct key_code_t {
    int code = 0;
    bool special = false;
};

// Makes keyboard_handler the window system's keyboard callback.
void init_keyboard();

// Appends a binding (keys for BINDING_FIXED, keys_func for BINDING_CONFIGURABLE); 0, or 1 when full.
int add_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                     key_handler_t handler);

// Dispatches a key event to the binding of the current mode.
void keyboard_handler(int key, bool special, bool release, int x, int y);

// The name of a key code; "unknown" above 321.
const char* character_name(int code);

// Translates one key name; true when recognised.
bool translate_key(const char* token, key_code_t* out);

// Translates a whitespace-separated key string into out (cleared first); returns the number of keys.
int translate_key_string(const char* keys, std::vector<key_code_t>* out);

// True when any key of the key string is held right now.
bool is_key_down(const char* keys);

// Forgets every key binding and the built tables; for tests.
void reset_keymap();
