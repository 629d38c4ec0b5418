/*
 * Edits one bounded line of text. The text and cursor live in input_string_t, each function checks
 * its own bounds, and input_string_key_cb maps raw key codes onto the cursor and editing calls.
 */
#include "platform/input_string.h"

#include <cstring>

std::unique_ptr<input_string_t> input_string_new(int max_len)
{
    auto s = std::make_unique<input_string_t>();
    // A negative maximum becomes 0, which turns every insert into a no-op.
    s->max_len = max_len < 0 ? 0 : max_len;
    return s;
}

void input_string_set(input_string_t* s, const char* text)
{
    // A null text is ignored like a too-long one.
    if (!text || std::strlen(text) > static_cast<size_t>(s->max_len)) return;
    s->text = text;
    s->cursor = static_cast<int>(s->text.size());
}

const char* input_string_get(const input_string_t* s) { return s->text.c_str(); }

void input_string_insert(input_string_t* s, char c)
{
    int len = static_cast<int>(s->text.size());
    if (s->cursor >= s->max_len) return;  // typing at the end of a full string
    s->text.insert(static_cast<size_t>(s->cursor), 1, c);
    // Example: max_len 3, text abc, cursor 1; inserting x gives axbc, then axb, with the cursor at
    // 2.
    if (len == s->max_len) s->text.pop_back();
    ++s->cursor;
}

void input_string_backspace(input_string_t* s)
{
    if (s->cursor <= 0) return;
    s->text.erase(static_cast<size_t>(s->cursor - 1), 1);
    --s->cursor;
}

void input_string_back(input_string_t* s)
{
    if (s->cursor > 0) --s->cursor;
}

void input_string_forward(input_string_t* s)
{
    if (s->cursor < static_cast<int>(s->text.size())) ++s->cursor;
}

int input_string_get_cursor_pos(const input_string_t* s) { return s->cursor; }

int input_string_int_val(const input_string_t* s)
{
    unsigned value = 0;  // unsigned: garbage text wraps instead of overflowing
    // Example: 12 reads as 1 * 10 + 2 = 12; an empty text reads as 0.
    for (char c : s->text) value = value * 10u + static_cast<unsigned>(c - '0');
    return static_cast<int>(value);
}

int input_string_key_cb(input_string_t* s, int key, bool special, bool release)
{
    if (release) return 0;
    if (special) {
        if (key == 275) input_string_forward(s);
        else if (key == 276) input_string_back(s);
        return 0;
    }
    switch (key) {
    case 8: case 10: case 127: case 177: input_string_backspace(s); return 0;
    case 9: case 13: return 1;
    default:
        if (key >= 32 && key <= 122) input_string_insert(s, static_cast<char>(key));
        return 0;
    }
}
