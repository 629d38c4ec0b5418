// Key boxes: show the name of a key (platform/keyboard.h) and capture a new
// one. A click inside or Return starts editing: the frame blinks yellow and
// the next key press, special keys included, becomes the key (Escape gives 0,
// no key, whose name is empty); the change callback runs and editing stops.
// Moving the pointer out of the box stops editing without a change.
#pragma once

#include "ui/widget.h"

#include <functional>
#include <memory>
#include <string>

class keybox_t;
// Called with the key box and the user value after its key changed.
using keybox_change_cb_t = std::function<void(keybox_t* kb, void* userdata)>;

class keybox_t : public widget_base {
public:
    std::string font_binding;
    int key = 0;
    bool editing = false;
    keybox_change_cb_t change_cb;
    void* change_userdata = nullptr;
};

// A key box showing key code key.
std::unique_ptr<keybox_t> keybox_create(float x, float y, float width, float height, const char* font_binding,
                                        int key);
int keybox_get_current_value(const keybox_t* kb);
// Sets the key code and calls the change callback.
void keybox_set_current_value(keybox_t* kb, int key);
// Sets the change callback (empty: none).
void keybox_set_item_change_event_cb(keybox_t* kb, keybox_change_cb_t cb, void* userdata);
bool keybox_is_editing(const keybox_t* kb);

ZV_WIDGET_COMMON_API(keybox)
