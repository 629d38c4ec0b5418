// What the race display shows, without a window: the texts, the speed arc,
// the blinking trick bonus and the course map's leader and markers.
#include "race/hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// 75.5 s gives "01:15" and "50". A negative time shows as zero, and minutes beyond 9 use two
// digits ("10:00").
TEST(HudText, TimeGapAndHerringFollowTheirFormats)
{
    struct {
        float seconds;
        const char* minutes_seconds;
        const char* hundredths;
    } times[] = {{75.5f, "01:15", "50"}, {0, "00:00", "00"}, {59.99f, "00:59", "99"}, {600.25f, "10:00", "25"},
                 {-1, "00:00", "00"}};
    for (const auto& t : times) {
        const hud_time_text text = hud_format_time(t.seconds);
        EXPECT_EQ(text.minutes_seconds, t.minutes_seconds) << t.seconds;
        EXPECT_EQ(text.hundredths, t.hundredths) << t.seconds;
    }
    // The first argument picks the sign: true gives minus. The whole seconds have at least two
    // digits.
    EXPECT_EQ(hud_format_gap(false, 3.25), "(+03.25)");
    EXPECT_EQ(hud_format_gap(true, 1.10), "(-01.10)");
    EXPECT_EQ(hud_format_gap(true, 0), "(-00.00)");
    // 123.456 shows as 123.45, cut rather than rounded, and the integer part widens past two
    // digits.
    EXPECT_EQ(hud_format_gap(false, 123.456), "(+123.45)");
    // The herring count is padded to three digits, and larger counts keep every digit.
    EXPECT_EQ(hud_format_herring(7), " x 007");
    EXPECT_EQ(hud_format_herring(1234), " x 1234");
    EXPECT_EQ(hud_format_trick_bonus(200), "+200");
    EXPECT_EQ(hud_format_trick_bonus(-50), "-50");
    // The bonus always carries a sign, so zero shows as "+0".
    EXPECT_EQ(hud_format_trick_bonus(0), "+0");
}

TEST(HudGauge, ArcFillsInFourRangesAndStopsFull)
{
    struct {
        float kmh, fraction;
    } table[] = {{0, 0}, {30, 0.25f}, {60, 0.5f}, {80, 0.625f}, {100, 0.75f}, {130, 0.875f}, {160, 1}, {200, 1},
                 {-5, 0}, {NAN, 0}};
    // Speeds past 160 km/h keep the arc full, and negative or NaN speeds give an empty arc.
    for (const auto& row : table) EXPECT_NEAR(hud_speed_arc_fraction(row.kmh), row.fraction, 1e-5f) << row.kmh;

    // A rim vertex every 36 degrees from 225 clockwise, and the end angle when it falls between steps.
    EXPECT_EQ(hud_arc_angles(1), (std::vector<float>{225, 189, 153, 117, 81, 45}));
    // The sweep runs 180 degrees from 225 down to 45. A fraction of 0.625 ends at 225 − 112.5 =
    // 112.5, which falls between 117 and 81, so it is appended after 117.
    EXPECT_EQ(hud_arc_angles(0.625f), (std::vector<float>{225, 189, 153, 117, 112.5f}));
    EXPECT_EQ(hud_arc_angles(0), (std::vector<float>{225}));
    // A fraction of 0.2 ends exactly on the 189 step, so no extra end angle is added.
    EXPECT_EQ(hud_arc_angles(0.2f), (std::vector<float>{225, 189}));
}

// hud_trick_bonus_shown returns whether the bonus is drawn this moment and writes the value to
// draw. The value is checked only when shown is true.
TEST(HudTrickBonus, LandedBonusStaysTwoSecondsBlinkingOrSteadyWhileANewTrickRuns)
{
    struct {
        int current, last;
        float last_time, now;
        bool shown;
        int value;
    } table[] = {
        {0, 0, 0, 1.05f, false, 0},        // nothing landed
        {0, 200, 10, 11.05f, true, 200},   // int(110.5) = 110, not a multiple of 4: shown
        {0, 200, 10, 11.25f, false, 0},    // int(112.5) = 112: the blink's dark phase
        {0, 200, 10, 12.1f, false, 0},     // more than 2 s after landing
        {150, 200, 10, 11.2f, true, 200},  // a new trick within 2 s keeps the landed bonus, steadily
        {150, 200, 10, 12.5f, true, 150},  // later the running total
        {150, 0, 0, 3, true, 150},
        {-40, 0, 0, 3, true, -40},
    };
    for (const auto& row : table) {
        int value = 0;
        EXPECT_EQ(hud_trick_bonus_shown(row.current, row.last, row.last_time, row.now, &value), row.shown)
            << row.current << " " << row.last << " " << row.now;
        if (row.shown) EXPECT_EQ(value, row.value) << row.now;
    }
}

// The leader is the racer with the lowest z. On equal z the later index wins, and an empty list
// gives -1.
TEST(HudCourseMap, LeaderIsFurthestDownAndLaterOnTies)
{
    std::vector<map_racer> racers(3);
    racers[0].position = {10, 0, -50};
    racers[1].position = {20, 0, -80};
    racers[2].position = {30, 0, -80};
    EXPECT_EQ(hud_map_leader(racers), 2);
    racers[2].position.z = -79;
    EXPECT_EQ(hud_map_leader(racers), 1);
    EXPECT_EQ(hud_map_leader({}), -1);
}

// The heading uses only x and z: (0, 0, -5) gives 0 and +x gives -90. Zero or purely vertical
// motion gives 0 instead of NaN.
TEST(HudCourseMap, MarkersPointAlongTheHorizontalMotionAndShowSpeedAndFlight)
{
    struct {
        vector v;
        float degrees;
    } headings[] = {{{0, 0, -5}, 0}, {{5, 0, 0}, -90}, {{-5, 0, 0}, 90}, {{3, 0, -3}, -45}, {{0, 0, 5}, -180},
                    {{0, -7, 0}, 0}, {{0, 0, 0}, 0}};
    for (const auto& h : headings) {
        const float a = hud_map_heading(h.v);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, h.degrees, 1e-3f) << h.v.x << " " << h.v.y << " " << h.v.z;
    }
    map_racer r;
    r.velocity = {0, 0, -3};
    // A speed at or below 4 m/s draws a square, above it a filled triangle, and in the air an
    // outlined triangle.
    EXPECT_EQ(hud_map_marker(r), map_marker::square);
    r.velocity = {0, 0, -4};
    EXPECT_EQ(hud_map_marker(r), map_marker::square) << "4 m/s is not faster than 4";
    r.velocity = {0, 0, -4.5f};
    EXPECT_EQ(hud_map_marker(r), map_marker::triangle_filled);
    r.airborne = true;
    EXPECT_EQ(hud_map_marker(r), map_marker::triangle_outlined);

    // With the arguments 128 and 160, the x sign changes from 1 to -1 between x 88 and 89, and the
    // y sign from -1 to 1 between y 23 and 24.
    struct {
        float x, y;
        int sx, sy;
    } lines[] = {{60, 60, 1, 1}, {60, 23, 1, -1}, {60, 24, 1, 1}, {89, 60, -1, 1}, {88, 60, 1, 1}, {120, 5, -1, -1}};
    for (const auto& l : lines) {
        int sx = 0, sy = 0;
        hud_map_leader_line(l.x, l.y, 128, 160, &sx, &sy);
        EXPECT_EQ(sx, l.sx) << l.x << "," << l.y;
        EXPECT_EQ(sy, l.sy) << l.x << "," << l.y;
    }
}
