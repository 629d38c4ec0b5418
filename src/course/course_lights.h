// The course's eight OpenGL lights.
//
// The course object owns one course_light per OpenGL light; course scripts set
// them through the course's light properties. course_light_params computes
// what one light hands to OpenGL (pure, so it can be checked without a
// context); course_lights_setup issues the GL calls and needs a current context.
#pragma once

#include <array>

inline constexpr int COURSE_NUM_LIGHTS = 8;

struct course_light {
    bool on = false;
    std::array<float, 4> ambient{0, 0, 0, 1};
    std::array<float, 4> diffuse{0, 0, 0, 1};
    std::array<float, 4> specular{0, 0, 0, 1};
    std::array<float, 4> position{0, 0, 1, 0};
    std::array<float, 3> spot_direction{0, 0, -1};
    float spot_exponent = 0;
    float spot_cutoff = 180;
    float constant_attenuation = 1;
    float linear_attenuation = 0;
    float quadratic_attenuation = 0;
};

using course_light_set = std::array<course_light, COURSE_NUM_LIGHTS>;

// The colours one light gives OpenGL: diffuse RGB scaled by 0.3 when dimmed
// (alpha kept), specular black (0,0,0,0) when dimmed.
struct course_light_colours {
    std::array<float, 4> ambient;
    std::array<float, 4> diffuse;
    std::array<float, 4> specular;
};

// The colours light hands to OpenGL in the dimmed or the normal set-up.
course_light_colours course_light_params(const course_light& light, bool dimmed);

// Every light back to its defaults; with a GL context also the global ambient to (0,0,0,0).
void course_lights_reset(course_light_set& lights, bool touch_gl);

// Enables and sets the lights that are on, disables the others (needs a GL context).
void course_lights_setup(const course_light_set& lights, bool dimmed);
