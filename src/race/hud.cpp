/*
 * Draws the race overlay in interface units and computes its text and geometry with pure hud_*
 * helpers. draw_hud sets up the interface projection once, then draws the gauge, time, place and
 * gap, herrings, trick bonus, name and counters. Each element looks up its own font or texture
 * binding, warns once when the binding is missing, and skips itself. draw_course_map scales racer
 * positions into a side panel and marks the leader with a labelled line. The shared state is
 * g_warned, which remembers which warnings have already been printed.
 */
#include "race/hud.h"

#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_object.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

namespace {

constexpr float k_energy_background[4] = {0.2f, 0.2f, 0.2f, 0.5f};
constexpr float k_energy_foreground[4] = {0.54f, 0.59f, 1.0f, 0.5f};
constexpr float k_speedbar_background[4] = {0.2f, 0.2f, 0.2f, 0.5f};
constexpr float k_map_background[4] = {0.4f, 0.4f, 0.4f, 0.5f};
constexpr float k_white[4] = {1, 1, 1, 1};
constexpr float k_grey[4] = {0.5f, 0.5f, 0.5f, 1};
constexpr float k_black[4] = {0, 0, 0, 1};
constexpr float k_red[4] = {0.8f, 0.2f, 0.3f, 1};
// The shadow under every text, one unit down and right: white text reads over snow.
constexpr float k_text_shadow[4] = {0.02f, 0.04f, 0.1f, 0.75f};

constexpr float k_gauge_size = 128;
constexpr float k_arc_centre_x = 71, k_arc_centre_y = 55, k_arc_radius = 71;
constexpr float k_arc_step = 36;
constexpr float k_map_width = 128;

// The keys are the format joined with the binding name, so each pair of these warns only once per
// run.
std::set<std::string> g_warned;

void warn_once(const char* format, const char* name)
{
    if (g_warned.insert(std::string(format) + name).second) print_warning(10, format, name);
}

const font_binding* hud_font(const char* name)
{
    const font_binding* b = nullptr;
    if (!get_font_binding(name, &b)) {
        warn_once("Couldn't get font for binding %s", name);
        return nullptr;
    }
    return b;
}

struct text_box {
    int width = 0, ascent = 0, descent = 0;
};
text_box measure(const font_binding* b, const std::string& text)
{
    text_box box;
    get_font_metrics(b, text, &box.width, &box.ascent, &box.descent);
    return box;
}

// Text with its baseline starting at (x, y), over a soft shadow.
void draw_text(const font_binding* b, float x, float y, const std::string& text)
{
    set_gl_options(gl_set::hud);
    bind_font_texture(b);
    font_binding shadow = *b;
    // The shadow takes its colour from k_text_shadow, but its alpha is scaled by the font's own
    // alpha, so faded text gets a fainter shadow.
    std::copy(std::begin(k_text_shadow), std::end(k_text_shadow), shadow.colour);
    shadow.colour[3] *= b->colour[3];
    // The shadow comes first, so the text is drawn over it.
    const std::tuple<float, float, const font_binding*> passes[] = {{1.5f, -1.5f, &shadow}, {0.0f, 0.0f, b}};
    for (const auto& [dx, dy, binding] : passes) {
        glPushMatrix();
        glTranslatef(x + dx, y + dy, 0);
        draw_string(binding, text);
        glPopMatrix();
    }
}

void draw_centred_text(const font_binding* b, float centre_x, float y, const std::string& text)
{
    draw_text(b, centre_x - float(measure(b, text).width) / 2, y, text);
}

int ui_w() { return get_ui_x_resolution(); }
int ui_h() { return get_ui_y_resolution(); }

bool shows_place()
{
    // The difficulty is clamped to an index into the three opponent counts.
    const int difficulty = std::clamp(g_game.difficulty, 0, 2);
    return g_game.head_to_head || g_game.current_race.opponents[size_t(difficulty)] > 0;
}

std::string base_name(const s_object* obj)
{
    const char* path = s_object_get_name(obj);
    if (!path) return {};
    std::string s = path;
    const size_t colon = s.rfind(':');
    // Keeps the text after the last colon. For example, "a:b:Tux" gives "Tux", and a null name
    // gives an empty string.
    return colon == std::string::npos ? s : s.substr(colon + 1);
}

void draw_time(const s_player* p)
{
    const font_binding* label = hud_font("time_label");
    const font_binding* value = hud_font("time_value");
    const font_binding* hundredths = hud_font("time_hundredths");
    if (!label || !value || !hundredths) return;
    // A finished racer's clock stops at its finish time.
    const float t = p->finished ? p->finish_time : g_game.game_time;
    const hud_time_text text = hud_format_time(t);
    const std::string word = get_language_string(37);  // "Time"
    const float label_y = float(ui_h() - measure(label, word).ascent - 12);
    draw_text(label, 12, label_y, word);
    const text_box v = measure(value, text.minutes_seconds);
    const float value_y = label_y - float(v.ascent) - 5;
    draw_text(value, 30, value_y, text.minutes_seconds);
    // The hundredths start 5 units right of the minutes and seconds and sit 2 units lower than
    // their top.
    draw_text(hundredths, float(v.width + 35), label_y - float(5 + v.ascent + 2), text.hundredths);
}

void draw_place_and_gap(const s_player* p)
{
    // Place 0 means there is no place yet, so neither the place nor the gap is drawn.
    if (p->place == 0) return;
    const font_binding* label = hud_font("place_label");
    const font_binding* value = hud_font("place_value");
    if (!label || !value) return;
    const std::string word = get_language_string(38);  // "Place"
    const float label_y = float(ui_h() - measure(label, word).ascent - 80);
    draw_text(label, 12, label_y, word);
    const std::string place = std::to_string(p->place);
    const text_box v = measure(value, place);
    const float value_y = label_y - float(v.ascent) - 5;
    draw_text(value, 30, value_y, place);
    if (p->finished || !g_game.course) return;
    const font_binding* gap_font = hud_font("diff_time_value");
    if (!gap_font) return;
    const bool leader = p->place == 1;
    double gap = 0;
    if (leader) {
        // The leader shows how far the racer in place 2 trails it. If no racer has place 2, the
        // gap stays 0.
        for (s_player* other : s_player_get_players())
            if (other->place == 2)
                gap = s_course_get_time_behind_leader(g_game.course, g_game.game_time, other->position.z);
    } else {
        gap = s_course_get_time_behind_leader(g_game.course, g_game.game_time, p->position.z);
    }
    draw_text(gap_font, float(v.width + 35), value_y - 4, hud_format_gap(leader, gap));
}

void draw_herring_count(const s_player* p)
{
    const font_binding* b = hud_font("herring_count");
    if (!b) return;
    const std::string text = hud_format_herring(p->herring);
    const float x = float(ui_w() - 160);
    const float y = float(ui_h() - measure(b, text).ascent - 41);
    set_gl_options(gl_set::hud);
    // The icon is 48 by 30 units and uses a sub-rectangle of the texture. The count is drawn to
    // its right even when binding fails.
    if (apply_texture_binding("herring_icon")) {
        glColor4fv(k_white);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x, y);
        glTexCoord2f(0.75f, 0);
        glVertex2f(x + 48, y);
        glTexCoord2f(0.75f, 0.46875f);
        glVertex2f(x + 48, y + 30);
        glTexCoord2f(0, 0.46875f);
        glVertex2f(x, y + 30);
        glEnd();
    } else {
        warn_once("Could not bind texture %s", "herring_icon");
    }
    draw_text(b, x + 48, y + 4, text);
}

void draw_player_name(const s_player* p)
{
    const font_binding* b = hud_font("player_name");
    if (!b) return;
    const std::string name = base_name(p);
    const text_box box = measure(b, name);
    // The name sits one line below the herring row, lowered by two ascents and a descent.
    draw_text(b, float(ui_w() - 160), float(ui_h() - (2 * box.ascent + box.descent) - 41), name);
}

void draw_trick_bonus(const s_player* p)
{
    int value = 0;
    if (!hud_trick_bonus_shown(p->current_trick_bonus, p->last_trick_bonus, p->last_trick_bonus_time,
                               g_game.game_time, &value))
        return;
    const font_binding* b = hud_font("trick_bonus");
    if (!b) return;
    const std::string text = hud_format_trick_bonus(value);
    draw_centred_text(b, float(ui_w()) / 2, float(ui_h() - measure(b, text).ascent - 41), text);
}

bool bind_gauge_texture(const char* name)
{
    if (apply_texture_binding(name)) return true;
    warn_once("Couldn't get texture for binding %s", name);
    return false;
}

void fan(float fraction)
{
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(k_arc_centre_x, k_arc_centre_y);
    for (float a : hud_arc_angles(fraction)) {
        const float r = a * float(M_PI) / 180;
        glVertex2f(k_arc_centre_x + k_arc_radius * std::cos(r), k_arc_centre_y + k_arc_radius * std::sin(r));
    }
    glEnd();
}

void rect(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void draw_gauge(float speed_kmh, float jump_amount)
{
    glPushMatrix();
    glTranslatef(float(ui_w()) - k_gauge_size + 1, 0, 0);
    set_gl_options(gl_set::speed_gauge);
    // The masks' coordinates come from the gauge's own units (the set generates them object-linearly).
    const GLfloat s_plane[4] = {1 / k_gauge_size, 0, 0, 0}, t_plane[4] = {0, 1 / k_gauge_size, 0, 0};
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s_plane);
    // Object-linear generation with these planes maps gauge units 0..128 to texture coordinates
    // 0..1, so the masks cover the gauge exactly.
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t_plane);

    bind_gauge_texture("gauge_energy_mask");
    // Charge 0 gives 3 and charge 1 gives 106. The bar is coloured below this height and grey
    // above it.
    const float charge_top = 103 * std::clamp(jump_amount, 0.0f, 1.0f) + 3;
    glColor4fv(k_energy_background);
    rect(0, charge_top, k_gauge_size, k_gauge_size);
    glColor4fv(k_energy_foreground);
    rect(0, 0, k_gauge_size, charge_top);

    bind_gauge_texture("gauge_speed_mask");
    glColor4fv(k_speedbar_background);
    // The whole arc is laid down in grey first, then the filled part is drawn in white over it.
    fan(1);
    glColor4fv(k_white);
    fan(hud_speed_arc_fraction(speed_kmh));

    set_gl_options(gl_set::hud);
    if (bind_gauge_texture("gauge_outline")) {
        glColor4fv(k_white);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(k_gauge_size, 0);
        glTexCoord2f(1, 1);
        glVertex2f(k_gauge_size, k_gauge_size);
        glTexCoord2f(0, 1);
        glVertex2f(0, k_gauge_size);
        glEnd();
    }
    if (const font_binding* digits = hud_font("speed_digits")) {
        char text[16];
        // Clamped before the int conversion so a huge speed stays in range.
        std::snprintf(text, sizeof text, "%d", int(std::min(speed_kmh, 1e6f)));
        draw_centred_text(digits, k_arc_centre_x, 54.5f, text);
    }
    if (const font_binding* units = hud_font("speed_units")) {
        const std::string text = "km/h";
        draw_centred_text(units, k_arc_centre_x, 50.5f - float(measure(units, text).ascent), text);
    }
    glPopMatrix();
}

void draw_marker(const map_racer& r, float x, float y, const float* colour)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    glRotatef(hud_map_heading(r.velocity), 0, 0, 1);
    glColor4fv(colour);
    switch (hud_map_marker(r)) {
    case map_marker::triangle_filled:
    case map_marker::triangle_outlined:
        // The marker is a filled triangle on the ground and an outline in the air, with its tip
        // pointing along +y before rotation.
        glBegin(hud_map_marker(r) == map_marker::triangle_filled ? GL_TRIANGLES : GL_LINE_LOOP);
        glVertex2f(-4, -4);
        glVertex2f(4, -4);
        glVertex2f(0, 10);
        glEnd();
        break;
    case map_marker::square:
        rect(-4, -4, 4, 4);
        break;
    }
    glPopMatrix();
}

// A counter line in font "fps" at the left edge.
void print_counter(float y, const char* text)
{
    if (const font_binding* b = hud_font("fps")) draw_text(b, 12, y, text);
}

} // namespace

hud_time_text hud_format_time(float seconds)
{
    int minutes = 0, secs = 0, hundredths = 0;
    // A negative time shows as 00:00.00.
    get_time_components(std::max(seconds, 0.0f), &minutes, &secs, &hundredths);
    char ms[32], hh[16];
    std::snprintf(ms, sizeof ms, "%02d:%02d", minutes, secs);
    std::snprintf(hh, sizeof hh, "%02d", hundredths);
    return {ms, hh};
}

std::string hud_format_gap(bool leader, double seconds)
{
    // Whole hundredths, with a little slack so 1.10 s is not shown as 1.09.
    const long total = long(std::fabs(seconds) * 100 + 1e-6);
    char text[48];
    std::snprintf(text, sizeof text, "(%c%02ld.%02ld)", leader ? '-' : '+', std::min(total / 100, 999999L),
                  total % 100);
    return text;
}

std::string hud_format_herring(int herring)
{
    char text[32];
    std::snprintf(text, sizeof text, " x %03d", herring);
    return text;
}

std::string hud_format_trick_bonus(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%c%d", value < 0 ? '-' : '+', std::abs(value));
    return text;
}

float hud_speed_arc_fraction(float speed)
{
    // Zero, negative and NaN speeds all give an empty arc.
    if (!(speed > 0)) return 0;
    // The arc is piecewise linear and continuous: 0..60 km/h fills half, 60..100 the next quarter,
    // 100..160 the last quarter. Example: 30 gives 0.25 and 130 gives 0.875.
    if (speed <= 60) return speed / 60 * 0.5f;
    if (speed <= 100) return 0.5f + (speed - 60) * 0.025f * 0.25f;
    if (speed <= 160) return 0.75f + (speed - 100) / 60 * 0.25f;
    return 1;
}

std::vector<float> hud_arc_angles(float fraction)
{
    // The arc runs clockwise from 225 degrees. A full arc ends at 45 degrees and a half arc at
    // 135.
    const float start = 225, end = 225 - 180 * std::clamp(fraction, 0.0f, 1.0f);
    std::vector<float> angles;
    float a = start;
    for (; a >= end; a -= k_arc_step) angles.push_back(a);
    // Example: fraction 0.5 gives steps 225, 189 and 153, then adds 135. For fraction 0 and
    // fraction 1 the steps land exactly on the end, so nothing is added.
    if (angles.back() - end > 1e-6f) angles.push_back(end);
    return angles;
}

bool hud_trick_bonus_shown(int current, int last, float last_time, float now, int* value)
{
    const float since = now - last_time;
    if (current == 0) {
        // With no trick under way, the last landed bonus stays up for 2 seconds.
        if (last == 0 || since > 2) return false;
        // The bonus is hidden for one tenth of a second in every four tenths. For example,
        // now=12.34 gives 123 % 4 = 3, so it is shown.
        if (int(now * 10) % 4 == 0) return false;  // blinking
        *value = last;
        return true;
    }
    *value = last != 0 && since < 2 ? last : current;
    return true;
}

int hud_map_leader(const std::vector<map_racer>& racers)
{
    int leader = -1;
    for (size_t i = 0; i < racers.size(); ++i)
        if (leader < 0 || racers[i].position.z <= racers[size_t(leader)].position.z) leader = int(i);
    return leader;
}

float hud_map_heading(const vector& v)
{
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(horizontal > 1e-6f)) return 0;  // no direction: upright, never NaN
    // The cosine is clamped against rounding just past ±1, which would make acos return NaN.
    const float cosine = std::clamp(-v.z / horizontal, -1.0f, 1.0f);
    const float angle = std::acos(cosine) * 180 / float(M_PI);
    // Example: velocity (0,0,-1), straight down the course, gives 0 degrees. Velocity (1,0,0)
    // gives cosine 0, so 90 degrees, negated to -90 because x >= 0.
    return v.x >= 0 ? -angle : angle;
}

map_marker hud_map_marker(const map_racer& r)
{
    // A racer at speed 4 or below is drawn as a square, since it has no heading worth showing.
    if (std::sqrt(dot_product(r.velocity, r.velocity)) <= 4) return map_marker::square;
    return r.airborne ? map_marker::triangle_outlined : map_marker::triangle_filled;
}

void hud_map_leader_line(float x, float y, float w, float /*h*/, int* sx, int* sy)
{
    *sy = y < 24 ? -1 : 1;
    *sx = w - x < 40 ? -1 : 1;
}

void draw_hud(s_player* player)
{
    if (!player || !getparam_draw_hud()) return;
    ui_setup_display();
    // Velocity magnitude times 3.6 converts metres per second to km/h. A non-finite result is
    // drawn as 0.
    const float speed_kmh = std::sqrt(dot_product(player->velocity, player->velocity)) * 3.6f;
    draw_gauge(std::isfinite(speed_kmh) ? speed_kmh : 0, s_player_get_jump_amount(player));
    draw_time(player);
    if (shows_place()) draw_place_and_gap(player);
    draw_herring_count(player);
    draw_trick_bonus(player);
    draw_player_name(player);
    print_fps();
    print_tri_count();
}

void draw_course_map(const std::vector<s_player*>& players, int viewed_index)
{
    if (!getparam_draw_hud() || !getparam_display_course_map() || players.empty() || !g_game.course) return;
    s_heightmap* hm = s_course_get_heightmap(g_game.course);
    if (!hm) return;
    float course_w = 0, course_l = 0;
    s_heightmap_get_dimensions(hm, &course_w, &course_l);
    // Also rejects NaN dimensions, so the scale factors below never divide by zero.
    if (!(course_w > 0) || !(course_l > 0)) return;
    ui_setup_display();
    const float panel_h = float(ui_h()) / 3;
    // The course width maps onto 120 units. The length maps onto the panel height minus 8, which
    // leaves 4 units at each end. For example, a 480-high interface gives a 160-unit panel.
    const float sx = 120 / course_w, sz = (panel_h - 8) / course_l;
    glPushMatrix();
    glTranslatef(float(ui_w()) - k_map_width + 1, 138, 0);
    set_gl_options(gl_set::overlay);
    glDisable(GL_TEXTURE_2D);
    glColor4fv(k_map_background);
    rect(0, 0, k_map_width, panel_h);
    glColor4fv(k_black);
    glLineWidth(3);
    glBegin(GL_LINE_LOOP);
    glVertex2f(0, 0);
    glVertex2f(k_map_width, 0);
    glVertex2f(k_map_width, panel_h);
    glVertex2f(0, panel_h);
    glEnd();
    glLineWidth(1);

    std::vector<map_racer> racers;
    for (s_player* p : players) racers.push_back({p->position, p->velocity, p->airborne});
    const int leader = hud_map_leader(racers);
    // Drawn from the last racer to the first, so racer 0 ends up on top.
    for (int i = int(racers.size()) - 1; i >= 0; --i) {
        const map_racer& r = racers[size_t(i)];
        // Red for the leader overrides white for the viewed racer.
        const float* colour = i == leader ? k_red : i == viewed_index ? k_white : k_grey;
        // z is negative down the course, so y grows as racers go further, starting 4 units up.
        draw_marker(r, r.position.x * sx, 4 - r.position.z * sz, colour);
    }
    glEnable(GL_TEXTURE_2D);
    if (leader >= 0) {
        const map_racer& r = racers[size_t(leader)];
        const float x = r.position.x * sx, y = 4 - r.position.z * sz;
        int dx = 1, dy = 1;
        hud_map_leader_line(x, y, k_map_width, panel_h, &dx, &dy);
        glDisable(GL_TEXTURE_2D);
        glColor4fv(k_red);
        glBegin(GL_LINE_STRIP);
        glVertex2f(x, y);
        glVertex2f(x + 10.0f * float(dx), y + 10.0f * float(dy));
        glVertex2f(x + 35.0f * float(dx), y + 10.0f * float(dy));
        glEnd();
        glEnable(GL_TEXTURE_2D);
        if (const font_binding* b = hud_font("course_map_text")) {
            const std::string name = base_name(players[size_t(leader)]);
            const float tx = dx > 0 ? x + 10 : x - 10 - float(measure(b, name).width);
            // The name sits 2 units beyond the end of the line: above it when the line goes up,
            // and below it, less its ascent, when the line goes down.
            draw_text(b, tx, y + 10.0f * float(dy) + (dy > 0 ? 2.0f : -2.0f - float(measure(b, name).ascent)), name);
        }
    }
    glPopMatrix();
}

void print_fps()
{
    if (!getparam_display_fps()) return;
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f", get_fps());
    print_counter(12, text);
}

void print_tri_count()
{
    if (!getparam_display_tri_count()) return;
    char text[64];
    std::snprintf(text, sizeof text, "Tris: %d", benchmark_get_last_frame_triangle_count());
    print_counter(40, text);
}
