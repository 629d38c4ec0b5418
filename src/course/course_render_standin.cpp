// STAND-IN, to be deleted when the quadtree, course-rendering and fog modules
// merge: the least of render_course, draw_sky, draw_fog_plane and
// s_heightmap_update_quadtree that lets the scene pass and the snapshot tool
// show a course. The terrain is the full grid, untextured and lit; no sky
// box (the clear colour stands in), no fog band, no level of detail.
#include "course/course_render.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "core/fps.h"
#include "core/game_state.h"
#include "scene/gl_util.h"

#include <GL/gl.h>

namespace {

void emit_vertex(const s_heightmap* hm, int i, int j)
{
    const vector& n = hm->normals[size_t(j * hm->nx + i)];
    glNormal3f(n.x, n.y, n.z);
    float x = float(i) / float(hm->nx - 1) * hm->width;
    float z = -float(j) / float(hm->nz - 1) * hm->length;
    glVertex3f(x, hm->elevations[size_t(j * hm->nx + i)], z);
}

} // namespace

void s_heightmap_update_quadtree(s_heightmap*) {}

int render_course(int style)
{
    s_course* course = g_game.course;
    s_heightmap* hm = course ? s_course_get_heightmap(course) : nullptr;
    if (!hm || hm->nx < 2 || hm->nz < 2 || hm->normals.size() != size_t(hm->nx) * size_t(hm->nz)) return 0;
    set_gl_options(style == 2 ? 8 : 5);
    tglDisable(GL_TEXTURE_2D);
    // No fog module yet: OpenGL's default fog (exp, density 1, black) would blacken everything.
    tglDisable(GL_FOG);
    GLfloat grey[4] = {0.85f, 0.87f, 0.9f, 1};
    if (style == 2) grey[0] = grey[1] = grey[2] = 0;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    glColor4fv(grey);
    int triangles = 0;
    for (int j = 0; j + 1 < hm->nz; ++j) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < hm->nx; ++i) {
            emit_vertex(hm, i, j + 1);  // counter-clockwise seen from above
            emit_vertex(hm, i, j);
        }
        glEnd();
        triangles += 2 * (hm->nx - 1);
    }
    benchmark_incr_triangle_count(triangles);
    return 1;
}

void draw_sky(point) {}

void draw_fog_plane() {}
