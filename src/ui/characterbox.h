// The character box: a framed, lit 3D preview of a racer's character that
// the player turns with the mouse.
//
// Dragging with the left button turns the character about the vertical axis
// by two degrees per interface unit of horizontal motion. "p" toggles spin
// mode, in which a drag released while still moving keeps the character
// turning by its last step every frame (a pointer held still for more than
// 0.1 s before the release stops it). "t" toggles trackball mode (the drag
// turns about the axis across the pointer's path over a hemisphere) and
// resets the orientation. The box holds a reference on the player it shows;
// the player is drawn at the origin with its preview camera, two lights and,
// when shadows are on and the display has a stencil buffer, its stencil
// shadow, in a viewport over the inner rectangle; viewport, lights and
// stencil are restored afterwards.
#pragma once

#include "math/alglib.h"
#include "objsys/s_object.h"
#include "ui/widget.h"

#include <memory>

class s_player;

class characterbox_t : public widget_base {
public:
    s_player* player = nullptr;
    s_ref<s_object> player_ref;
    bool dragging = false;
    float last_x = 0;
    vector last_pointer{0, 0, 1};
    quaternion orientation{0, 0, 0, 1};
    bool spinning = false;
    quaternion last_step{0, 0, 0, 1};
    float last_angle = 0;
    double last_step_time = 0;
    bool trackball = false;
    bool spin_mode = false;
};

// An empty character box.
std::unique_ptr<characterbox_t> characterbox_create(float x, float y, float width, float height);
// Shows player (null: nothing), holding a reference on it.
void characterbox_set_character(characterbox_t* cb, s_player* player);
// Advances the spin and the stillness rule to the widget clock's now (the draw handler calls it every frame).
void characterbox_update(characterbox_t* cb);

ZV_WIDGET_COMMON_API(characterbox)
