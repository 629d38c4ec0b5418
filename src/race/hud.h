// The race display drawn over each racer's view: elapsed time, place and the
// gap to the leader, herring count with its icon, the player's name, the
// speed gauge with its jump-charge bar, the trick bonus, the optional frame
// rate and triangle counters, and the course map with every racer.
//
// Everything is drawn in interface units (origin bottom-left, 640 wide, 480
// high or 240 in split screen) inside the current viewport, after the scene.
// Text goes through the font bindings "time_label" ... "course_map_text" and
// pictures through the texture bindings "herring_icon", "gauge_outline",
// "gauge_speed_mask" and "gauge_energy_mask"; a missing binding is reported
// once (warning level 10) and its element is left out. Nothing is drawn
// unless the option draw_hud is on; the map also needs display_course_map.
//
// The hud_* functions without GL compute what the display shows, so the rules
// (formats, the arc, the blinking trick bonus, the map's leader and markers)
// can be checked without a window.
#pragma once

#include "math/alglib.h"

#include <string>
#include <vector>

class s_player;

// ---- what is shown (no GL) ----

// The race time as "mm:ss" and its hundredths "hh".
struct hud_time_text {
    std::string minutes_seconds;
    std::string hundredths;
};
hud_time_text hud_format_time(float seconds);
// The gap shown beside the place: "(-ss.hh)" for the leader (the lead), "(+ss.hh)" otherwise.
std::string hud_format_gap(bool leader, double seconds);
// The herring count text drawn after the icon: " x 007".
std::string hud_format_herring(int herring);
// The trick bonus as shown: "+200", "-50".
std::string hud_format_trick_bonus(int value);
// The filled fraction (0..1) of the speed arc at a speed in km/h.
float hud_speed_arc_fraction(float speed_kmh);
// The angles (degrees) of the fan's rim vertices for fraction f of the arc: from
// 225 clockwise every 36 degrees, plus the end angle when it lies beyond the last step.
std::vector<float> hud_arc_angles(float fraction);
// The trick bonus to show, or false while none is shown. current: the bonus of the
// tricks under way; last: the last landed bonus, landed at last_time; now: race time.
bool hud_trick_bonus_shown(int current, int last, float last_time, float now, int* value);

// One racer as the course map sees it.
struct map_racer {
    point position{0, 0, 0};
    vector velocity{0, 0, 0};
    bool airborne = false;
};
enum class map_marker { triangle_filled, triangle_outlined, square };
// Index of the leader: the smallest z (furthest down); the later one on ties; -1 when empty.
int hud_map_leader(const std::vector<map_racer>& racers);
// The marker's rotation in degrees: it points along the horizontal velocity (0 without one).
float hud_map_heading(const vector& velocity);
map_marker hud_map_marker(const map_racer& racer);
// Direction (+1/-1 on x and y) of the leader's label line from its marker at (x, y)
// inside a panel of width w and height h: right and up unless that leaves the panel.
void hud_map_leader_line(float x, float y, float w, float h, int* sx, int* sy);

// ---- drawing (current GL context) ----

// The display of player over the current viewport (nothing unless draw_hud is on).
void draw_hud(s_player* player);
// The course map of the racers, the viewed one in white, the leader in red
// (nothing unless draw_hud and display_course_map are on).
void draw_course_map(const std::vector<s_player*>& racers, int viewed_index);
// The frame rate at (12, 12) when display_fps is on.
void print_fps();
// The triangles of the last frame at (12, 40) when display_tri_count is on.
void print_tri_count();
