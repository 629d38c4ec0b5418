// Text boxes: a framed one-line editable text field (an input string of a
// given maximum length) with a yellow text cursor while focused.
//
// Up moves the focus back, Down, Tab and Return move it on. Every other key
// press edits the text (left/right move the cursor, Backspace and Delete
// remove the character before it, printable characters are inserted) and
// calls the change callback; losing the focus calls it too. The keystroke
// filter decides only over plain keys (codes below 256: characters,
// Backspace, Delete): special keys such as the arrows are never shown to it,
// so a filter that admits letters and digits does not stop the cursor keys.
#pragma once

#include "platform/input_string.h"
#include "ui/widget.h"

#include <functional>
#include <memory>
#include <string>

class textbox_t;
// Called with the text box and the user value after the text changed or the box lost the focus.
using textbox_change_cb_t = std::function<void(textbox_t* tb, void* userdata)>;
// Asked for each plain key press (its code); false rejects the key.
using textbox_keystroke_cb_t = std::function<bool(textbox_t* tb, int key, void* userdata)>;

class textbox_t : public widget_base {
public:
    std::string font_binding;
    std::unique_ptr<input_string_t> input;
    textbox_change_cb_t change_cb;
    void* change_userdata = nullptr;
    textbox_keystroke_cb_t keystroke_cb;
    void* keystroke_userdata = nullptr;
};

// A text box holding at most max_len characters, starting with text (ignored when longer).
std::unique_ptr<textbox_t> textbox_create(float x, float y, float width, float height, const char* font_binding,
                                          const char* text, int max_len);
// The current text (owned by the text box, valid until its next change).
const char* textbox_get_current_item(const textbox_t* tb);
// Replaces the text (a text longer than the maximum changes nothing); no callback.
void textbox_set_current_item(textbox_t* tb, const char* text);
// Sets the change callback (empty: none).
void textbox_set_item_change_event_cb(textbox_t* tb, textbox_change_cb_t cb, void* userdata);
// Sets the keystroke filter (empty: every key is accepted).
void textbox_set_keystroke_event_cb(textbox_t* tb, textbox_keystroke_cb_t cb, void* userdata);

ZV_WIDGET_COMMON_API(textbox)
