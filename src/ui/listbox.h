// List boxes: a framed text field showing the current item of a list, with
// two small arrow buttons on its right ("listbox_arrows") to step through it.
//
// The list is the caller's: the list box knows only the number of items and
// a function giving the text of item i (0 is the head), and remembers the
// current index. Up/down keys and the arrows step one item and call the
// change callback once per step; at the head (tail) the up (down) arrow is
// disabled and the step does nothing. Left and right move the focus out of
// the list box (right to the next widget, left to the previous). A disabled
// list box shows its frame faded and no text.
#pragma once

#include "ui/button.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class listbox_t;
// Text of item index (0 .. count - 1).
using listbox_item_text_func_t = std::function<std::string(int index)>;
// Called with the list box and the user value after the current item changed by the user.
using listbox_change_cb_t = std::function<void(listbox_t* lb, void* userdata)>;

class listbox_t : public widget_base {
public:
    std::string font_binding;
    int item_count = 0;
    listbox_item_text_func_t item_text;
    int current = -1;  // -1: the list is empty
    std::unique_ptr<button_t> up_button, down_button;
    listbox_change_cb_t change_cb;
    void* change_userdata = nullptr;

    void geometry_changed() override;
    void flags_changed() override;
};

// A list box over item_count items (current: the head, or none when empty) named by item_text.
std::unique_ptr<listbox_t> listbox_create(float x, float y, float width, float height, const char* font_binding,
                                          int item_count, listbox_item_text_func_t item_text);
// Replaces the list; the current item becomes its head (none when empty).
void listbox_set_item_list(listbox_t* lb, int item_count, listbox_item_text_func_t item_text);
// The item-to-text function of a list whose items are their own texts (the function keeps a copy).
listbox_item_text_func_t listbox_default_list_elem_to_string_func(std::vector<std::string> items);
// The current index, or -1 when the list is empty.
int listbox_get_current_item(const listbox_t* lb);
// Makes index current (ignored outside the list); no callback.
void listbox_set_current_item(listbox_t* lb, int index);
// Sets the change callback (empty: none).
void listbox_set_item_change_event_cb(listbox_t* lb, listbox_change_cb_t cb, void* userdata);

ZV_WIDGET_COMMON_API(listbox)
