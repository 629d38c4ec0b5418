// The snowflake pool behind the menu snow and the falling snow of a race,
// without any drawing: the flakes' motion, their recycling and the geometry
// that carries them between the screen and the world.
//
// One pool of at most 10000 flakes (400 live after init) serves two modes. In
// menu mode each flake is a point on the screen (fractions of the interface
// width and height, origin bottom-left) that drifts down with drag, an
// optional wind and the push of the mouse pointer. In game mode each flake
// also has a world position around a camera; it falls with drag in the world
// and its screen position and size are projected from there. Switching mode
// keeps every flake's screen position and size, so snow seen on a menu goes
// on in the race and comes back on the next menu.
//
// The pool owns its flakes in one array allocated at construction; removal
// moves the last flake into the hole, so nothing is allocated while snowing.
// Randomness and the wall clock come from the sources given to the
// constructor, which keeps every step reproducible in tests.
#pragma once

#include "math/alglib.h"

#include <functional>
#include <vector>

struct snow_flake {
    float x = 0, y = 0;           // screen position, fractions of the interface width and height
    float size = 1;               // interface units; in game mode 155 / distance from the eye
    float vx = 0, vy = 0;         // menu: screen speed before the size scaling; game: world units/s
    float angle = 0, spin = 0;    // degrees, degrees per second
    float s0 = 0, t0 = 0, s1 = 0.5f, t1 = 0.5f;  // the flake's quarter of the atlas
    point world{0, 0, 0};         // game mode: position in the world
};

// The camera falling snow is placed around (the view of a racer or a screen).
struct snow_view {
    point eye{0, 0, 0};
    vector dir{0, 0, -1};  // need not be unit
    vector up{0, 1, 0};    // need not be unit nor perpendicular to dir
};

// A view's basis and the projection the snow is drawn with.
struct snow_camera {
    point eye{0, 0, 0};
    vector f{0, 0, -1}, u{0, 1, 0}, r{1, 0, 0};  // forward, up, right = f x u (unit)
    float theta_v = 0, theta_h = 0;  // half the vertical and horizontal field of view, radians
    float tan_v = 1, tan_h = 1;
    float extra_v = 0, extra_h = 0;  // how far 10 % of a screen half beyond each edge reaches, radians
};

// The camera of view for a vertical field of view in degrees and the aspect ratio width / height.
snow_camera make_snow_camera(const snow_view& view, float fov_degrees, float aspect);

// A flake's place on the screen: fractions of the screen and size in interface units.
struct snow_screen_pos {
    float x, y, size;
};

// The world point shown at screen (x, y) with a flake of size (distance 155 / size).
point snow_screen_to_world(const snow_camera& camera, float x, float y, float size);
// Where a world point shows; all three NaN when it is at the eye or not in front of it.
snow_screen_pos snow_world_to_screen(const snow_camera& camera, point p);

enum class snow_mode { menu, game };

class snow_pool {
public:
    static constexpr int capacity = 10000;
    static constexpr int start_count = 400;
    // Flakes beyond this many are removed with probability 1/2 when recycled in game mode.
    static constexpr int game_keep_count = 520;

    using random_source = std::function<float()>;  // uniform in [0, 1)
    using clock_source = std::function<double()>;  // seconds

    snow_pool(random_source random, clock_source clock);

    // Menu mode; every live flake re-made at a random place; the push point at (0, 0), unset.
    void init();
    // One menu step of dt seconds, the wind blowing to the right when windy.
    void update(float dt, bool windy);
    // The pointer at screen fractions (x, y): the next update pushes flakes by its motion.
    void push(float x, float y);
    // The pointer at (x, y) with no motion to push with.
    void reset_cursor(float x, float y);
    // One new flake at screen fractions (x, y) unless the pool is full.
    void make(float x, float y);

    // Game mode around camera: each flake keeps its screen place and size and is put in the world there.
    void switch_to_game(const snow_camera& camera);
    // One game step of dt seconds around camera; wind is the air's velocity (zero when calm).
    void move(float dt, const snow_camera& camera, vector wind);
    // Menu mode again: each flake keeps its screen place, its size at most 11, drifting down.
    void switch_to_menu();
    // Places flake i in the world from its screen position and size.
    void place_in_world(int i, const snow_camera& camera);

    snow_mode mode() const { return mode_; }
    int count() const { return count_; }
    const snow_flake& flake(int i) const { return flakes_[size_t(i)]; }
    snow_flake& flake(int i) { return flakes_[size_t(i)]; }

private:
    // A fresh flake at (x, y) with depth parameter t in [0, 1): size 1..11, new quarter, angle and spin.
    void make_flake(snow_flake& f, float x, float y, float t);
    // Moves the last flake into slot i.
    void remove(int i);
    float rand() { return random_(); }

    random_source random_;
    clock_source clock_;
    std::vector<snow_flake> flakes_;
    int count_ = start_count;
    snow_mode mode_ = snow_mode::menu;
    bool push_set_ = false;
    float push_x_ = 0, push_y_ = 0, prev_push_x_ = 0, prev_push_y_ = 0;
    double last_update_ = 0;
};
