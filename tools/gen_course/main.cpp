// zv_gen_course <data dir> [course dir ...]: writes the bundled courses (all
// of them when none is named). Each course is fixed by its parameter set and
// seed, so the output is the same on every run.
#include "course.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the fixed list of bundled courses, in the order they are generated. Each entry is a
// CourseParams built with designated initializers, so any field an entry leaves out keeps its
// default from course.h. Named fields must appear in the order CourseParams declares them, or the
// entry does not compile. The seed and the other values decide the output, so changing any of them
// changes that course's files.
std::vector<zv_tools::CourseParams> bundled_courses()
{
    // The list is built fresh on each call. main calls it once and walks every entry, filtering by
    // the names given on the command line.
    return {
        {
            .dir = "forest_run",
            .name = "Forest Run",
            .seed = 1201,
            .angle = 23.0f,
            .slope_variation = 0.25f,
            .meander = 7.0f,
            .bank = 7.0f,
            .bumps = 0.3f,
            .track_half = 8.0f,
            .jumps = 0,
            .ice_patches = 2,
            .ice_stretch = 1.0f,
            .rock_patches = 2,
            .tree_density = 0.9f,
            .herring_lines = 11,
        },

        {
            .dir = "ice_ridge",
            .name = "Ice Ridge",
            .seed = 2302,
            .nz = 641,
            .length = 640.0f,
            .play_length = 620.0f,
            .angle = 30.0f,
            .slope_variation = 0.55f,
            .meander = 10.0f,
            .bank = 9.0f,
            .bumps = 0.6f,
            .track_half = 6.0f,
            .jumps = 4,
            .ice_patches = 7,
            .ice_stretch = 3.0f,
            .rock_patches = 6,
            .tree_density = 0.08f,
            .herring_lines = 12,
            .conditions = "cloudy",
        },

        // A quiet moonlit valley: wide, gentle and easy to read by dim light.
        {
            .dir = "moonlit_hollow",
            .name = "Moonlit Hollow",
            .seed = 3403,
            .angle = 18.0f,
            .slope_variation = 0.2f,
            .meander = 5.0f,
            .bank = 5.0f,
            .bumps = 0.25f,
            .track_half = 9.0f,
            .sway_period = 300.0f,
            .ice_patches = 1,
            .rock_patches = 3,
            .tree_density = 0.45f,
            .flag_spacing = 24.0f,
            .flag_gates = true,
            .herring_lines = 10,
            .conditions = "night",
        },

        // A narrow chute of ice between steep banks.
        {
            .dir = "glacier_chute",
            .name = "Glacier Chute",
            .seed = 4504,
            .nx = 41,
            .nz = 561,
            .width = 40.0f,
            .length = 560.0f,
            .play_width = 34.0f,
            .play_length = 540.0f,
            .angle = 24.0f,
            .slope_variation = 0.35f,
            .meander = 4.0f,
            .bank = 12.0f,
            .bumps = 0.2f,
            .track_half = 4.0f,
            .sway_period = 160.0f,
            .ice_patches = 9,
            .ice_stretch = 4.0f,
            .ice_on_line = true,
            .rock_patches = 4,
            .tree_density = 0.25f,
            .flag_spacing = 40.0f,
            .herring_lines = 9,
            .herring_per_line = 6,
            .conditions = "cloudy",
        },

        // A wide bumpy bowl strewn with herring.
        {
            .dir = "herring_bowl",
            .name = "Herring Bowl",
            .seed = 5605,
            .nx = 97,
            .nz = 449,
            .width = 96.0f,
            .length = 448.0f,
            .play_width = 88.0f,
            .play_length = 430.0f,
            .angle = 17.0f,
            .slope_variation = 0.15f,
            .meander = 14.0f,
            .bank = 14.0f,
            .bumps = 1.3f,
            .track_half = 14.0f,
            .sway_period = 200.0f,
            .ice_patches = 2,
            .rock_patches = 4,
            .tree_density = 0.3f,
            .flag_spacing = 45.0f,
            .herring_lines = 24,
            .herring_per_line = 8,
        },

        // A long technical run: fenced all the way, rock gates and icy pitches.
        {
            .dir = "stonegate_run",
            .name = "Stonegate Run",
            .seed = 6706,
            .nz = 897,
            .length = 896.0f,
            .play_length = 870.0f,
            .angle = 22.0f,
            .slope_variation = 0.45f,
            .meander = 9.0f,
            .bank = 6.0f,
            .bumps = 0.45f,
            .track_half = 6.5f,
            .sway_period = 150.0f,
            .jumps = 2,
            .ice_patches = 5,
            .ice_stretch = 1.5f,
            .rock_patches = 8,
            .rock_gates = 9,
            .tree_density = 0.35f,
            .flag_spacing = 36.0f,
            .fenced = true,
            .herring_lines = 16,
            .conditions = "cloudy",
        },

        // A short steep sprint over big kickers.
        {
            .dir = "plunge_sprint",
            .name = "Plunge Sprint",
            .seed = 7807,
            .nz = 321,
            .length = 320.0f,
            .play_length = 300.0f,
            .angle = 33.0f,
            .slope_variation = 0.2f,
            .meander = 3.0f,
            .bank = 5.0f,
            .bumps = 0.3f,
            .track_half = 9.0f,
            .jumps = 5,
            .jump_height = 2.8f,
            .ice_patches = 0,
            .rock_patches = 6,
            .tree_density = 0.06f,
            .flag_spacing = 30.0f,
            .herring_lines = 9,
            .herring_per_line = 6,
        },

        // A twisting slalom of flag gates through dense forest.
        {
            .dir = "pinewood_slalom",
            .name = "Pinewood Slalom",
            .seed = 8908,
            .nz = 577,
            .length = 576.0f,
            .play_length = 556.0f,
            .angle = 21.0f,
            .slope_variation = 0.25f,
            .meander = 10.0f,
            .bank = 4.0f,
            .bumps = 0.3f,
            .track_half = 7.0f,
            .sway_period = 110.0f,
            .ice_patches = 1,
            .rock_patches = 2,
            .tree_density = 1.0f,
            .flag_spacing = 16.0f,
            .flag_gates = true,
            .herring_lines = 12,
            .herring_per_line = 6,
        },
    };
}

}  // namespace

// argv[1] is the data directory; every further argument names a course by its dir field, not by
// its menu name.
int main(int argc, char** argv)
{
    // Exit code 2 means a usage error. It stays distinct from 1, which main returns when a course
    // fails to generate.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data dir> [course dir ...]\n", argv[0]);
        return 2;
    }
    // Courses are written below this directory; generate_course adds the courses/<dir>/ part
    // itself.
    const std::string out = argv[1];
    int status = 0;
    for (const auto& course : bundled_courses()) {
        // With no course names given (argc == 2), every bundled course is wanted. For example,
        // "zv_gen_course data" writes all eight courses.
        bool wanted = argc == 2;
        // A course is wanted if any argument equals its dir. For example, "zv_gen_course data
        // ice_ridge foo" gives argc 4, and only ice_ridge matches. An unknown name like foo
        // matches no course and is skipped without a message. Naming a course twice still
        // generates it once, because the loop runs over courses rather than arguments.
        for (int i = 2; i < argc; ++i) {
            wanted = wanted || course.dir == argv[i];
        }
        // The && short-circuits, so generate_course runs only for wanted courses. A failure only
        // marks the status. The loop goes on, so one bad course does not stop the others from
        // being written.
        if (wanted && !zv_tools::generate_course(out, course)) {
            status = 1;
        }
    }
    // Returns 0 when every wanted course was written, and also when the names matched no course at
    // all. Returns 1 if at least one course failed.
    return status;
}
