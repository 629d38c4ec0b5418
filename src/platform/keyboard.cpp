/*
 * Names SDL key codes, binds key strings to handlers per game mode, and dispatches window-system
 * key events to the binding of the current mode. Bindings are kept in a mode_bindings table of
 * 1280 slots. Each binding stores a function that turns its key string into slots. That function
 * runs only when the table is rebuilt, which happens at the first key after the mode changes. The
 * name table is built once and serves both directions: key code to name, and name to key code.
 */
#include "platform/keyboard.h"

#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"

#include <array>
#include <utility>
#include <cstring>
#include <strings.h>

namespace {

constexpr int NUM_PLAIN_KEYS = 256;
constexpr int NUM_SPECIAL_KEYS = 1024;

// Plain keys take slots 0..255, special keys the slots after them.
using keymap_t = mode_bindings<key_handler_t, NUM_PLAIN_KEYS + NUM_SPECIAL_KEYS>;

// Maps a key code to its slot, or -1 when out of range. Examples: 'a' (97, plain) gives slot 97;
// "up" (273, special) gives 256 + 273 = 529; a negative code gives -1, which find rejects and
// build skips.
int key_slot(int code, bool special)
{
    if (special) return code >= 0 && code < NUM_SPECIAL_KEYS ? NUM_PLAIN_KEYS + code : -1;
    return code >= 0 && code < NUM_PLAIN_KEYS ? code : -1;
}

// Function-local so that modes may register bindings before anything else of
// this module ran, whatever the order of static initialisation.
keymap_t& keymap()
{
    static keymap_t k;
    return k;
}

using name_table_t = std::array<std::string, NUM_KEY_NAMES>;

name_table_t build_names()
{
    name_table_t n;
    // Code 0 keeps an empty name; translate_key rejects an empty token before it searches, so code
    // 0 is never found by name.
    for (int c = 1; c < NUM_KEY_NAMES; ++c) n[c] = "CHR_" + std::to_string(c);
    for (int c = 33; c <= 126; ++c) n[c] = std::string(1, static_cast<char>(c));
    // '%' and the braces would read as printf formats or Tcl structure.
    n[37] = "CHR_37";
    for (int c = 123; c <= 126; ++c) n[c] = "CHR_" + std::to_string(c);
    // "/" already means key 47; a second key of that name could not be read back.
    n[92] = "backslash";
    n[8] = "backspace"; n[9] = "tab"; n[12] = "clear"; n[13] = "enter";
    n[19] = "pause"; n[27] = "escape"; n[32] = "space"; n[127] = "delete";
    // Codes 160 to 255 are named "WORLD_0" to "WORLD_95".
    for (int c = 160; c <= 255; ++c) n[c] = "WORLD_" + std::to_string(c - 160);
    // Codes 256 to 265 are named "KP0" to "KP9"; the keypad symbols follow from 266.
    for (int c = 256; c <= 265; ++c) n[c] = "KP" + std::to_string(c - 256);
    const char* const keypad[] = {"KP.", "KP\\", "KP*", "KP-", "KP+", "KPenter", "KP="};
    for (int i = 0; i < 7; ++i) n[266 + i] = keypad[i];
    const char* const cursor[] = {"up", "down", "right", "left", "insert", "home", "end", "page_up", "page_down"};
    for (int i = 0; i < 9; ++i) n[273 + i] = cursor[i];
    // Codes 282 to 296 are named "f1" to "f15"; 297 to 299 keep their "CHR_" names.
    for (int c = 282; c <= 296; ++c) n[c] = "f" + std::to_string(c - 281);
    const char* const rest[] = {"num_lock", "caps_lock", "scroll_lock", "right_shift", "left_shift",
                                "right_ctrl", "left_ctrl", "right_alt", "left_alt", "right_meta",
                                "left_meta", "left_super", "right_super", "mode", "compose", "help",
                                "print", "sysreq", "break", "menu", "power", "euro"};
    // Codes 300 to 321 fill the table up to its last entry, NUM_KEY_NAMES - 1.
    for (int i = 0; i < 22; ++i) n[300 + i] = rest[i];
    return n;
}

const name_table_t& character_names()
{
    static const name_table_t names = build_names();
    return names;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

void init_keyboard() { winsys_set_keyboard_func(keyboard_handler); }

int add_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                     key_handler_t handler)
{
    // Runs each time the table is rebuilt, so a configurable binding picks up the parameter's
    // current value then. The captured keys pointer is read at that time, not at registration.
    auto slots = [kind, keys, keys_func] {
        const char* s = kind == BINDING_CONFIGURABLE ? (keys_func ? keys_func() : nullptr) : keys;
        std::vector<key_code_t> codes;
        translate_key_string(s, &codes);
        std::vector<int> out;
        for (const key_code_t& k : codes) out.push_back(key_slot(k.code, k.special));
        return out;
    };
    // The table refuses bindings beyond its fixed limit; that case becomes the return value 1.
    return keymap().add(mode, kind, slots, std::move(handler)) ? 0 : 1;
}

void keyboard_handler(int key, bool special, bool release, int x, int y)
{
    if (is_mode_change_pending()) return;
    // find rebuilds the dispatch table when g_game.mode differs from the mode it was last built
    // for. The handler's int result is ignored.
    const key_handler_t* handler = keymap().find(key_slot(key, special), g_game.mode);
    if (handler && *handler) (*handler)(key, special, release, x, y);
}

const char* character_name(int code)
{
    if (code < 0 || code >= NUM_KEY_NAMES) return "unknown";
    return character_names()[static_cast<size_t>(code)].c_str();
}

bool translate_key(const char* token, key_code_t* out)
{
    if (!token || !*token) return false;
    // A single character bypasses the case-insensitive search: "A" gives 65 and "a" gives 97.
    // Bytes above 127 are refused.
    if (token[1] == '\0') {
        unsigned char c = static_cast<unsigned char>(token[0]);
        if (c > 127) return false;
        *out = {c, false};
        return true;
    }
    const name_table_t& names = character_names();
    // A linear search in which the first match wins; codes above 255 are marked special.
    for (int c = 0; c < NUM_KEY_NAMES; ++c) {
        if (strcasecmp(token, names[static_cast<size_t>(c)].c_str()) == 0) {
            *out = {c, c > 255};
            return true;
        }
    }
    return false;
}

int translate_key_string(const char* keys, std::vector<key_code_t>* out)
{
    out->clear();
    if (!keys) return 0;
    bool first = true;
    const char* p = keys;
    while (*p) {
        while (*p && is_separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !is_separator(*p)) ++p;
        std::string token(start, p);
        key_code_t key;
        if (translate_key(token.c_str(), &key)) out->push_back(key);
        else if (!first) print_warning(10, "Unrecognized key '%s'", token.c_str());
        first = false;
    }
    return static_cast<int>(out->size());
}

bool is_key_down(const char* keys)
{
    std::vector<key_code_t> list;
    translate_key_string(keys, &list);
    for (const key_code_t& k : list)
        if (winsys_is_key_depressed(k.code)) return true;
    return false;
}

void reset_keymap() { keymap().clear(); }
