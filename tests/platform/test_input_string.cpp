// Editing the input string.
#include "platform/input_string.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each row makes a string of capacity max and sets the text. It walks the cursor back to the row's
// position, applies one edit, then checks the text and the cursor.
TEST(InputString, Edits)
{
    struct row_t {
        const char* name;
        int max;
        const char* text;
        int cursor;
        std::function<void(input_string_t*)> op;
        const char* expected;
        int expected_cursor;
    } rows[] = {
        {"insert in the middle", 5, "abc", 1, [](auto s) { input_string_insert(s, 'x'); }, "axbc", 2},
        {"insert in a full string drops the last", 3, "abc", 1, [](auto s) { input_string_insert(s, 'x'); }, "axb", 2},
        {"insert at the end of a full string", 3, "abc", 3, [](auto s) { input_string_insert(s, 'x'); }, "abc", 3},
        {"backspace at 0", 3, "abc", 0, [](auto s) { input_string_backspace(s); }, "abc", 0},
        {"backspace in the middle", 3, "abc", 2, [](auto s) { input_string_backspace(s); }, "ac", 1},
        {"set too long", 2, "ab", 1, [](auto s) { input_string_set(s, "xyz"); }, "ab", 1},
        {"back and forward stop at the ends", 3, "ab", 0,
         [](auto s) {
             input_string_back(s);
             input_string_forward(s);
             input_string_forward(s);
             input_string_forward(s);
         },
         "ab", 2},
    };
    for (const row_t& r : rows) {
        auto s = input_string_new(r.max);
        input_string_set(s.get(), r.text);
        while (input_string_get_cursor_pos(s.get()) > r.cursor) input_string_back(s.get());
        r.op(s.get());
        EXPECT_STREQ(input_string_get(s.get()), r.expected) << r.name;
        EXPECT_EQ(input_string_get_cursor_pos(s.get()), r.expected_cursor) << r.name;
    }
}

// Cursor keys move one place and return 0. After "abc", code 8 and then 127 each delete the
// character before the cursor, leaving "a". Codes 9 and 13 return 1 when pressed, and 13 returns 0
// when released.
TEST(InputString, KeyCallback)
{
    auto s = input_string_new(10);
    input_string_set(s.get(), "ab");
    EXPECT_EQ(input_string_key_cb(s.get(), 276, true, false), 0);
    EXPECT_EQ(input_string_get_cursor_pos(s.get()), 1);
    EXPECT_EQ(input_string_key_cb(s.get(), 275, true, false), 0);
    EXPECT_EQ(input_string_get_cursor_pos(s.get()), 2);
    input_string_key_cb(s.get(), 'z', false, true);  // releases do nothing
    input_string_key_cb(s.get(), 123, false, false);  // '{' cannot be typed
    input_string_key_cb(s.get(), 'c', false, false);
    EXPECT_STREQ(input_string_get(s.get()), "abc");
    input_string_key_cb(s.get(), 8, false, false);
    input_string_key_cb(s.get(), 127, false, false);
    EXPECT_STREQ(input_string_get(s.get()), "a");
    EXPECT_EQ(input_string_key_cb(s.get(), 9, false, false), 1);
    EXPECT_EQ(input_string_key_cb(s.get(), 13, false, false), 1);
    EXPECT_EQ(input_string_key_cb(s.get(), 13, false, true), 0);

    // The leading zero is read as decimal, giving 42, and an empty string gives 0.
    input_string_set(s.get(), "042");
    EXPECT_EQ(input_string_int_val(s.get()), 42);
    input_string_set(s.get(), "");
    EXPECT_EQ(input_string_int_val(s.get()), 0);
}

}  // namespace
