// Key names, key bindings per game mode, and the keyboard dispatcher.
//
// Every screen declares its bindings once at registration: in mode M these
// keys (a fixed key string, or a configurable one read from a parameter), or
// every key not bound otherwise, go to this handler. The keymap owns its
// entries for the life of the process (at most 1000, in registration order);
// the strings and user data it points at stay owned by the registrant and must
// outlive it. The dispatch tables are rebuilt at the first key after the
// current mode changed, so a binding changed in the controls screen takes
// effect the next time its mode is entered. Presses and releases are both
// dispatched: every handler looks at the release flag itself. Nothing is
// dispatched while a mode switch is pending.
//
// Keys are named by their SDL 1.2 key codes (0..321): a single 7-bit
// character names itself ("a" is 97, "A" 65), longer names are matched
// ignoring case ("space", "left_shift", "KP.", "KP0", "KP+", "CHR_37").
// Codes above 255 are special keys.
#pragma once

#include <string>
#include <vector>

// A binding that applies in every game mode.
constexpr int ALL_MODES = -2;

enum binding_kind_t {
    BINDING_FIXED = 0,         // the keys of a fixed key string
    BINDING_CONFIGURABLE = 1,  // the keys of a key string read when the tables are built
    BINDING_DEFAULT = 2        // every key not bound otherwise
};

constexpr int NUM_KEY_NAMES = 322;

using key_string_func_t = const char* (*)();
using key_handler_t = int (*)(int key, bool special, bool release, int x, int y);
using object_key_handler_t = int (*)(void* user_data, int key, bool special, bool release, int x, int y);

// One key of a key string.
struct key_code_t {
    int code = 0;
    bool special = false;
};

// Makes keyboard_handler the window system's keyboard callback.
void init_keyboard();

// Appends a binding with a plain handler; 0 on success, 1 when the keymap is full.
int add_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                     key_handler_t handler);

// Appends a binding with an object handler and its user data; 0, or 1 when full.
int add_object_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                            object_key_handler_t handler, void* user_data);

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
