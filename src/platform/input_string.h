// The input string: an editable line of text behind text boxes and the console.
//
// It holds at most max_len characters and a cursor between 0 and the length.
// The owner creates it with input_string_new and keeps the returned owner;
// the text returned by input_string_get stays owned by the input string and is
// valid until its next change.
#pragma once

#include <memory>
#include <string>

struct input_string_t {
    std::string text;
    int cursor = 0;
    int max_len = 0;
};

// A new empty input string holding at most max_len characters.
std::unique_ptr<input_string_t> input_string_new(int max_len);

// Replaces the text and puts the cursor at its end; a text longer than the maximum changes nothing.
void input_string_set(input_string_t* s, const char* text);

// The current text.
const char* input_string_get(const input_string_t* s);

// Inserts c at the cursor; a full string drops its last character, or nothing changes at its end.
void input_string_insert(input_string_t* s, char c);

// Removes the character before the cursor.
void input_string_backspace(input_string_t* s);

// Moves the cursor one left, not below 0.
void input_string_back(input_string_t* s);

// Moves the cursor one right, not beyond the length.
void input_string_forward(input_string_t* s);

// The cursor position.
int input_string_get_cursor_pos(const input_string_t* s);

// The text read as a decimal number, digit by digit without validation.
int input_string_int_val(const input_string_t* s);

// Edits the string with a key press; 1 when tab or enter finish the entry, else 0.
int input_string_key_cb(input_string_t* s, int key, bool special, bool release);
