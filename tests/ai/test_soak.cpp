// The soak of the headless race rig: whole races back to back over every
// bundled course, with computer opponents of every difficulty, a paddling
// person, all three conditions and wind, each on a freshly loaded course.
// Nothing may pile up from race to race: the objects in the hierarchy and the
// open file descriptors are never more after a race than after the first,
// and the resident memory is printed (and, outside the sanitizers, whose
// quarantine holds freed memory back on purpose, must stay within a small
// constant of the first races). ZELVARO_SOAK_RACES sets the number of races
// (scripts/soak.sh runs a thousand); the test command runs two per course.
#include "physics/physics_fixture.h"
#include "support/test_env.h"

#include "ai/s_ai_player.h"
#include "app/resource_counts.h"
#include "config/course_mgr.h"
#include "course/s_course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace physics_test;

constexpr float k_frame = 1.0f / 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool k_sanitized = true;
#else
constexpr bool k_sanitized = false;
#endif
#else
constexpr bool k_sanitized = false;
#endif

struct race_outcome {
    int racers = 0;
    int finished = 0;
};

// One race on a loaded course: the person paddles and steers gently, the
// opponents follow their lines, until everyone finished or 300 s passed.
race_outcome run_race(int opponents)
{
    race_rig rig;
    rig.add_racer("person", rig_start_position(0), [](float t) {
        racer_input in;
        in.paddle = t < 5;
        in.turn = std::sin(t * 0.7f) * 0.3f;
        return in;
    });
    for (int i = 0; i < opponents; ++i)
        rig.add_racer("ai" + std::to_string(i), rig_start_position(1 + i), {}, s_ai_player_get_class());
    rig.start();
    rig.run({k_frame}, 300);
    race_outcome out;
    out.racers = rig.num_racers();
    for (int i = 0; i < out.racers; ++i) out.finished += rig.racer(i)->finished ? 1 : 0;
    return out;
}

TEST(Soak, HeadlessRacesBackToBackLeaveNothingBehind)
{
    world();
    setparam_data_dir(ZELVARO_DATA_DIR);
    const char* const courses[] = {"forest_run",   "ice_ridge",     "moonlit_hollow", "glacier_chute",
                                   "herring_bowl", "stonegate_run", "plunge_sprint",  "pinewood_slalom"};
    const int n_courses = int(std::size(courses));
    const char* wanted = std::getenv("ZELVARO_SOAK_RACES");
    const int races = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 2 * n_courses;

    std::map<std::string, long> first_objects_of;
    long first_fds = -1, settled_kb = -1, last_kb = -1, peak_kb = 0;
    int finished = 0, raced = 0;
    for (int i = 0; i < races; ++i) {
        const char* course = courses[i % n_courses];
        g_game.difficulty = (i / n_courses) % 3;
        g_game.current_race.conditions = race_conditions((i / (3 * n_courses)) % 3);
        wind_set_race_windy((i / 2) % 2 == 1);
        std::string error;
        testing::internal::CaptureStderr();
        bool ok = rig_load_course(course, &error);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << course << ": " << error;
        race_outcome r = run_race(1 + i % 4);
        finished += r.finished;
        raced += r.racers;
        s_course_reset(g_game.course);

        long objects = count_hierarchy_objects(), fds = open_file_descriptors(), kb = resident_memory_kb();
        if (i == 0) first_fds = fds;
        // What stays after a reset (the course's models and textures, dropped
        // only once the next course has loaded) depends on the course and
        // its conditions, so each race compares with the first like it.
        const std::string kind = std::string(course) + "/" + std::to_string(int(g_game.current_race.conditions));
        const long first_objects = first_objects_of.emplace(kind, objects).first->second;
        // The first lap over the courses fills the caches every later race reuses.
        if (i == std::min(races, n_courses) - 1) settled_kb = kb;
        last_kb = kb;
        peak_kb = std::max(peak_kb, kb);
        EXPECT_LE(objects, first_objects) << "race " << i << " on " << course << " left objects behind";
        EXPECT_LE(fds, first_fds) << "race " << i << " on " << course << " left files open";
        if (objects > first_objects || fds > first_fds) break;
        if ((i + 1) % 50 == 0) std::printf("soak: %d races, resident %ld kB\n", i + 1, kb);
    }
    std::printf("soak: %d races, %d racers, %d finished; descriptors %ld; resident after the first lap "
                "%ld kB, at the end %ld kB, peak %ld kB%s\n",
                races, raced, finished, first_fds, settled_kb, last_kb, peak_kb,
                k_sanitized ? " (sanitizer quarantine included)" : "");
    // Most racers finish: a race that keeps nobody moving is no soak.
    EXPECT_GT(finished * 4, raced * 3);
    if (!k_sanitized && races > 2 * n_courses) {
        EXPECT_LT(last_kb - settled_kb, 16 * 1024) << "resident memory grew";
    }
    g_game.difficulty = 1;
    wind_set_race_windy(false);
}

} // namespace
