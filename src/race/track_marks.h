// Track marks: the groove each racer leaves in the snow, a ribbon of
// textured quads laid on the terrain behind it.
//
// Every racer has a ring of the 200 most recent quads. A strip starts with a
// head quad (the rounded front of the groove), continues with middle quads
// whose texture repeats once per track width travelled, and ends with a tail
// when it is broken: on a terrain without track textures or of another type,
// across a slope steeper than 0.7 m over the track's width, when the racer
// leaves the snow (a jump), at a reset and at the end of the race. Older
// quads fade. A track_width of 0 or less lays no marks.
//
// track_ring holds one racer's ring and needs no GL: the caller describes the
// ground under the racer in a track_sample (track_sample_for_player does so
// from the loaded course). The game keeps one ring per racer, made on its
// first mark; the course reset forgets them all, so a ring never outlives
// its racer.
#pragma once

#include "math/alglib.h"

#include <array>
#include <cstddef>
#include <vector>

class s_player;

enum class track_kind { head, middle, tail };

struct track_quad {
    // start-left, start-right, end-left, end-right
    std::array<point, 4> corners{};
    std::array<point2d, 4> tex{};
    std::array<vector, 4> normals{};
    track_kind kind = track_kind::middle;
    float alpha = 1;
    std::array<unsigned, 3> textures{};  // head, middle, tail
};

// The ground under a racer for one mark.
struct track_sample {
    const void* terrain = nullptr;        // the terrain type under the racer
    std::array<unsigned, 3> textures{};   // its head, middle, tail textures; any 0: no marks there
    bool has_side = true;                 // false when the side axis is degenerate
    point left{0, 0, 0}, right{0, 0, 0};  // the track's edges at terrain height
    vector left_normal{0, 1, 0}, right_normal{0, 1, 0};
    float height_above_snow = 0;          // the racer's height over the local terrain plane
    float comp_depth = 0;                 // the terrain's compression depth
    float advance = 0;                    // texture v gained since the last mark: speed·dt/track_width
    float track_width = 0.7f;
};

class track_ring {
public:
    static constexpr int k_capacity = 200;
    static constexpr float k_lift = 0.08f;       // marks float this far over the terrain
    static constexpr float k_max_slope = 0.7f;   // height difference across the track that breaks it

    // Lays this frame's mark (or breaks the strip when the ground allows none).
    void add(const track_sample& s);
    // Ends the strip under way with a tail; a later mark starts a new strip.
    void break_strip();
    // Quads laid since the ring was made (the ring keeps the last k_capacity).
    int laid() const { return count_; }
    bool strip_under_way() const { return active_; }
    // The kept quads, oldest first.
    std::vector<const track_quad*> recent() const;
    // The fade weight of the i-th of n drawn quads (oldest first): older quads are fainter.
    static float fade(int i, int n);

private:
    track_quad& slot(int index) { return quads_[std::size_t(index % k_capacity)]; }

    std::array<track_quad, k_capacity> quads_{};
    int count_ = 0;            // completed quads laid
    int strip_start_ = 0;      // index of the current strip's first quad
    bool active_ = false;      // a strip is under way
    bool head_pending_ = false;  // the head's start is placed, its end waits for the next mark
    track_quad pending_{};
    const void* terrain_ = nullptr;
};

// ---- the game's racers ----

// The ground under the racer for a mark at frame time dt (false without a course surface).
bool track_sample_for_player(const s_player* player, float dt, track_sample* out);
// One mark for the frame (option track_marks; frame time from the game state).
void s_player_add_track_mark(s_player* player);
void s_player_break_track_marks(s_player* player);
// Draws the racer's marks (current GL state set of the caller).
void s_player_draw_track_marks(s_player* player);
// Forgets every racer's ring (course reset).
void clear_all_track_marks();
