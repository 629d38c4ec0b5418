/*
 * Builds the billboard and tree models from one or two fixed crossed quads, compiled into a
 * display list at creation. When no list exists, they emit the same quads in immediate mode. draw
 * switches to the billboard OpenGL option set, then restores either the previous named set or a
 * captured raw state record, and counts two triangles per quad. Both share one bounding sphere
 * around the quads. The register functions fill the class pointers that the get_class functions
 * return.
 */
#include "scene/s_model_billboard.h"

#include "core/error_util.h"
#include "platform/fps.h"
#include "scene/gl_state.h"

#include <GL/gl.h>

#include <cmath>

namespace {
s_class* g_billboard_class = nullptr;
s_class* g_tree_class = nullptr;


void set_material()
{
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 1};
    // The material is emitted with the quads and so compiled into the list, so every draw resets
    // it to white diffuse with no specular highlight.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
}

// The quad in the x-y plane, and the tree's second one in the z-y plane.
void emit_quads(int quads)
{
    set_material();
    glBegin(GL_QUADS);
    // The first quad spans x from -1 to 1 and y from 0 to 1, standing on the origin and facing +z,
    // with texture v = 0 along its base.
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0); glVertex3f(-1, 0, 0);
    glTexCoord2f(1, 0); glVertex3f(1, 0, 0);
    glTexCoord2f(1, 1); glVertex3f(1, 1, 0);
    glTexCoord2f(0, 1); glVertex3f(-1, 1, 0);
    if (quads > 1) {
        // The second quad is the first turned into the z-y plane, facing +x, which makes the
        // tree's cross.
        glNormal3f(1, 0, 0);
        glTexCoord2f(0, 0); glVertex3f(0, 0, -1);
        glTexCoord2f(1, 0); glVertex3f(0, 0, 1);
        glTexCoord2f(1, 1); glVertex3f(0, 1, 1);
        glTexCoord2f(0, 1); glVertex3f(0, 1, -1);
    }
    glEnd();
}

unsigned compile_quads(int quads)
{
    // With no current context, 0 makes draw emit the quads directly until recreate_display_list
    // runs with a context.
    if (!s_model_have_gl_context()) return 0;
    GLuint list = glGenLists(1);
    // glGenLists returns 0 when it cannot allocate a name.
    if (list == 0) {
        print_warning(1, "cannot allocate OpenGL display list");
        return 0;
    }
    glNewList(list, GL_COMPILE);
    emit_quads(quads);
    glEndList();
    return list;
}
} // namespace

void s_model_fixed_quads::on_create()
{
    s_model::on_create();
    // on_create runs on the finished object, so the virtual quad_count resolves to the concrete
    // billboard or tree.
    display_list = compile_quads(quad_count());
}

void s_model_fixed_quads::on_destroy()
{
    // The name is deleted only with a context current; otherwise it is just forgotten.
    if (display_list && s_model_have_gl_context()) glDeleteLists(display_list, 1);
    display_list = 0;
    s_model::on_destroy();
}

void s_model_fixed_quads::recreate_display_list()
{
    // The previous name is overwritten, not deleted, because it belonged to the previous context.
    display_list = compile_quads(quad_count());
}

void s_model_fixed_quads::draw()
{
    // Both the set number and the raw state are captured, because only one of them can be restored
    // afterwards.
    gl_set previous = get_gl_options_mode();
    gl_state_t previous_state;
    get_gl_state(previous_state);
    set_gl_options(gl_set::billboards);
    if (display_list) glCallList(display_list);
    else emit_quads(quad_count());
    // Before any set was chosen there is no number to go back to, only the record.
    if (previous != gl_set::none) set_gl_options(previous);
    else set_gl_state(previous_state);
    // Two triangles per quad, so 2 for a billboard and 4 for a tree, whether drawn from the list
    // or directly.
    benchmark_incr_triangle_count(2 * quad_count());
}

sphere s_model_fixed_quads_bounding_sphere()
{
    // Each quad corner, such as (1, 1, 0), lies at sqrt(1² + 0.5²) = sqrt(1.25) ≈ 1.118 from (0,
    // 0.5, 0), so the sphere touches all eight corners.
    return {{0, 0.5f, 0}, std::sqrt(1.25f)};
}

model_bounds s_model_fixed_quads::get_bounding_volume()
{
    model_bounds b;
    b.kind = model_bounds_kind::sphere;
    b.ball = s_model_fixed_quads_bounding_sphere();
    return b;
}

s_class* s_model_billboard_get_class() { return g_billboard_class; }
s_class* s_model_tree_get_class() { return g_tree_class; }

void s_model_billboard_register_class()
{
    g_billboard_class =
        s_class_def<s_model_billboard>("s_model_billboard", "A billboard model", s_model_get_class()).register_class();
}

void s_model_tree_register_class()
{
    g_tree_class = s_class_def<s_model_tree>("s_model_tree", "A tree model", s_model_get_class()).register_class();
}
