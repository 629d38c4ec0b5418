#include "platform/keyboard.h"

#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t MAX_KEYMAP_ENTRIES = 1000;
constexpr int NUM_PLAIN_KEYS = 256;
constexpr int NUM_SPECIAL_KEYS = 1024;

struct keymap_entry_t {
    int mode = 0;
    binding_kind_t kind = BINDING_FIXED;
    const char* keys = nullptr;
    key_string_func_t keys_func = nullptr;
    key_handler_t handler = nullptr;
    object_key_handler_t object_handler = nullptr;
    void* user_data = nullptr;
};

struct keytables_t {
    std::vector<keymap_entry_t> keymap;  // grows only; slots point into it by index
    std::array<int, NUM_PLAIN_KEYS> plain{};
    std::array<int, NUM_SPECIAL_KEYS> special{};
    int built_for = -1;
    bool built = false;
};

// Function-local so that modes may register bindings before anything else of
// this module ran, whatever the order of static initialisation.
keytables_t& tables()
{
    static keytables_t t;
    return t;
}

using name_table_t = std::array<std::string, NUM_KEY_NAMES>;

name_table_t build_names()
{
    name_table_t n;
    for (int c = 1; c < NUM_KEY_NAMES; ++c) n[c] = "CHR_" + std::to_string(c);
    for (int c = 33; c <= 126; ++c) n[c] = std::string(1, static_cast<char>(c));
    // '%' and the braces would read as printf formats or Tcl structure.
    n[37] = "CHR_37";
    for (int c = 123; c <= 126; ++c) n[c] = "CHR_" + std::to_string(c);
    // "/" already means key 47; a second key of that name could not be read back.
    n[92] = "backslash";
    n[8] = "backspace"; n[9] = "tab"; n[12] = "clear"; n[13] = "enter";
    n[19] = "pause"; n[27] = "escape"; n[32] = "space"; n[127] = "delete";
    for (int c = 160; c <= 255; ++c) n[c] = "WORLD_" + std::to_string(c - 160);
    for (int c = 256; c <= 265; ++c) n[c] = "KP" + std::to_string(c - 256);
    const char* const keypad[] = {"KP.", "KP\\", "KP*", "KP-", "KP+", "KPenter", "KP="};
    for (int i = 0; i < 7; ++i) n[266 + i] = keypad[i];
    const char* const cursor[] = {"up", "down", "right", "left", "insert", "home", "end", "page_up", "page_down"};
    for (int i = 0; i < 9; ++i) n[273 + i] = cursor[i];
    for (int c = 282; c <= 296; ++c) n[c] = "f" + std::to_string(c - 281);
    const char* const rest[] = {"num_lock", "caps_lock", "scroll_lock", "right_shift", "left_shift",
                                "right_ctrl", "left_ctrl", "right_alt", "left_alt", "right_meta",
                                "left_meta", "left_super", "right_super", "mode", "compose", "help",
                                "print", "sysreq", "break", "menu", "power", "euro"};
    for (int i = 0; i < 22; ++i) n[300 + i] = rest[i];
    return n;
}

const name_table_t& character_names()
{
    static const name_table_t names = build_names();
    return names;
}

void set_slot(int entry, const key_code_t& key)
{
    keytables_t& t = tables();
    if (key.special) {
        if (key.code >= 0 && key.code < NUM_SPECIAL_KEYS) t.special[static_cast<size_t>(key.code)] = entry;
    } else if (key.code >= 0 && key.code < NUM_PLAIN_KEYS) {
        t.plain[static_cast<size_t>(key.code)] = entry;
    }
}

bool applies(const keymap_entry_t& e, int mode) { return e.mode == mode || e.mode == ALL_MODES; }

void init_keytable(int mode)
{
    keytables_t& t = tables();
    t.plain.fill(-1);
    t.special.fill(-1);
    for (size_t i = 0; i < t.keymap.size(); ++i) {
        const keymap_entry_t& e = t.keymap[i];
        if (e.kind != BINDING_DEFAULT || !applies(e, mode)) continue;
        t.plain.fill(static_cast<int>(i));
        t.special.fill(static_cast<int>(i));
    }
    std::vector<key_code_t> keys;
    for (size_t i = 0; i < t.keymap.size(); ++i) {
        const keymap_entry_t& e = t.keymap[i];
        if (e.kind == BINDING_DEFAULT || !applies(e, mode)) continue;
        const char* s = e.kind == BINDING_CONFIGURABLE ? (e.keys_func ? e.keys_func() : nullptr) : e.keys;
        translate_key_string(s, &keys);
        for (const key_code_t& k : keys) set_slot(static_cast<int>(i), k);
    }
    t.built_for = mode;
    t.built = true;
}

int add_entry(const keymap_entry_t& entry)
{
    keytables_t& t = tables();
    if (t.keymap.size() >= MAX_KEYMAP_ENTRIES) return 1;
    t.keymap.push_back(entry);
    return 0;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

void init_keyboard() { winsys_set_keyboard_func(keyboard_handler); }

int add_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                     key_handler_t handler)
{
    keymap_entry_t e;
    e.mode = mode;
    e.kind = kind;
    e.keys = keys;
    e.keys_func = keys_func;
    e.handler = handler;
    return add_entry(e);
}

int add_object_keymap_entry(int mode, binding_kind_t kind, const char* keys, key_string_func_t keys_func,
                            object_key_handler_t handler, void* user_data)
{
    keymap_entry_t e;
    e.mode = mode;
    e.kind = kind;
    e.keys = keys;
    e.keys_func = keys_func;
    e.object_handler = handler;
    e.user_data = user_data;
    return add_entry(e);
}

void keyboard_handler(int key, bool special, bool release, int x, int y)
{
    if (is_mode_change_pending()) return;
    keytables_t& t = tables();
    if (!t.built || t.built_for != g_game.mode) init_keytable(g_game.mode);
    int slot = -1;
    if (special && key >= 0 && key < NUM_SPECIAL_KEYS) slot = t.special[static_cast<size_t>(key)];
    else if (!special && key >= 0 && key < NUM_PLAIN_KEYS) slot = t.plain[static_cast<size_t>(key)];
    if (slot < 0) return;
    const keymap_entry_t& e = t.keymap[static_cast<size_t>(slot)];
    if (e.object_handler) e.object_handler(e.user_data, key, special, release, x, y);
    else if (e.handler) e.handler(key, special, release, x, y);
}

const char* character_name(int code)
{
    if (code < 0 || code >= NUM_KEY_NAMES) return "unknown";
    return character_names()[static_cast<size_t>(code)].c_str();
}

bool translate_key(const char* token, key_code_t* out)
{
    if (!token || !*token) return false;
    if (token[1] == '\0') {
        unsigned char c = static_cast<unsigned char>(token[0]);
        if (c > 127) return false;
        *out = {c, false};
        return true;
    }
    const name_table_t& names = character_names();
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

void reset_keymap()
{
    keytables_t& t = tables();
    t.keymap.clear();
    t.built = false;
    t.built_for = -1;
}
