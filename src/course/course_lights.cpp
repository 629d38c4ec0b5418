/*
 * Turns the course's light records into fixed-function OpenGL light state. course_light_params
 * works out the colours alone, with no GL calls. course_lights_setup calls it for each light that
 * is on and then sets every parameter of that light. course_lights_reset puts the records back to
 * their defaults and, when asked, also clears the global ambient.
 */
#include "course/course_lights.h"

#include "scene/gl_state.h"

#include <GL/gl.h>

course_light_colours course_light_params(const course_light& light, bool dimmed)
{
    // Dimming scales diffuse RGB only: a diffuse of 1 becomes 0.3, and alpha (index 3) stays as it
    // was.
    float f = dimmed ? 0.3f : 1.0f;
    course_light_colours c{light.ambient, light.diffuse, light.specular};
    for (int k = 0; k < 3; ++k) c.diffuse[k] *= f;
    if (dimmed) c.specular = {0, 0, 0, 0};
    return c;
}

void course_lights_reset(course_light_set& lights, bool touch_gl)
{
    lights.fill(course_light{});
    if (!touch_gl) return;
    const GLfloat black[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
}

void course_lights_setup(const course_light_set& lights, bool dimmed)
{
    bool first = true;
    for (int i = 0; i < COURSE_NUM_LIGHTS; ++i) {
        const course_light& l = lights[size_t(i)];
        // Light i is GL_LIGHT0 + i, since the GL light names are consecutive.
        GLenum id = GLenum(GL_LIGHT0 + i);
        if (!l.on) {
            tglDisable(id);
            continue;
        }
        course_light_colours c = course_light_params(l, dimmed);
        tglEnable(id);
        glLightfv(id, GL_AMBIENT, c.ambient.data());
        glLightfv(id, GL_DIFFUSE, c.diffuse.data());
        glLightfv(id, GL_SPECULAR, c.specular.data());
        // OpenGL transforms the position and spot direction by the modelview matrix current at
        // this call.
        glLightfv(id, GL_POSITION, l.position.data());
        glLightfv(id, GL_SPOT_DIRECTION, l.spot_direction.data());
        glLightf(id, GL_SPOT_EXPONENT, l.spot_exponent);
        glLightf(id, GL_SPOT_CUTOFF, l.spot_cutoff);
        glLightf(id, GL_CONSTANT_ATTENUATION, l.constant_attenuation);
        glLightf(id, GL_LINEAR_ATTENUATION, l.linear_attenuation);
        glLightf(id, GL_QUADRATIC_ATTENUATION, l.quadratic_attenuation);
        // Only the first light that is on reaches this branch.
        if (first) {
            // bump mapping: hand c.ambient and c.diffuse to the bump-mapping light set-up here.
            first = false;
        }
    }
}
