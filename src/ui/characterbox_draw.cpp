/*
 * Draws a racer's character for the character box: the player is posed at the origin, its
 * animation and scene node brought up to date, then seen through its preview camera with a
 * perspective sized to the box. Without shadows it is drawn once at full light. With shadows it is
 * drawn dimmed, its shadow volumes are drawn with colour writes off, and it is drawn again at full
 * light under gl_set::objects_lit, so lights and masks are reset between passes.
 */
#include "ui/characterbox_draw.h"

#include "config/game_config.h"
#include "physics/s_player.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/viewfrustum.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

constexpr float k_shadow_dim = 0.35f;
// The shadow light's direction is that of light 0 (towards the light).
constexpr vector k_light_dir{5, 5, 5};

// Light 0 carries the colour, light 1 the highlights; diffuse scaled for the dimmed (shadowed) pass.
void set_lights(float diffuse_scale)
{
    const GLfloat ambient0[] = {0.45f, 0.53f, 0.75f, 1};
    const GLfloat diffuse0[] = {1 * diffuse_scale, 0.9f * diffuse_scale, 1 * diffuse_scale, 1};
    const GLfloat specular0[] = {0, 0, 0, 1};
    // A w of 0 makes both lights directional; their directions pass through the current model-view
    // matrix, which is why set_lights runs only after the view matrix is loaded.
    const GLfloat position0[] = {5, 5, 5, 0};
    const GLfloat black[] = {0, 0, 0, 1};
    const GLfloat specular1[] = {0.8f, 0.8f, 0.8f, 1};
    const GLfloat position1[] = {5, 5, 7, 0};
    // With a black global ambient and light 1 giving no ambient or diffuse, light 0 alone tints
    // and shades the character and light 1 adds only highlights.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular1);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // Any of lights 2 to 7 left on by earlier drawing would otherwise add to the preview.
    for (GLenum l = GL_LIGHT2; l <= GL_LIGHT7; ++l) glDisable(l);
}

void draw_shadow_volumes(s_player* player)
{
    // The volumes must not appear in the image; only the state set by the two option sets records
    // them.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Only the units term is used, taken from the configuration, to keep volume faces from
    // fighting the character's own surfaces in the depth test.
    glPolygonOffset(0, static_cast<float>(getparam_shadow_polygon_offset()));
    // Front faces, then back faces, each cast away from the same direction as light 0.
    for (gl_set set : {gl_set::shadow_front, gl_set::shadow_back}) {
        set_gl_options(set);
        s_player_draw_shadow_volume(player, k_light_dir);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

void characterbox_draw_player(s_player* player, quaternion orientation, float width, float height)
{
    // Posed at the origin, turned as the box says, its animation advanced.
    player->position = {0, 0, 0};
    player->orientation = orientation;
    s_player_update_anim(player);
    s_player_update_sgnode(player);

    point eye{0, 0, 5};
    vector dir{0, 0, -1};
    s_player_get_preview_camera(player, &eye, &dir);
    const float far_clip = static_cast<float>(getparam_forward_clip_distance());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero or negative height falls back to an aspect of 1 instead of dividing by it.
    gluPerspective(getparam_fov(), height > 0 ? width / height : 1.0, 0.1, far_clip);
    glMatrixMode(GL_MODELVIEW);
    const scene_view view = make_scene_view(eye, dir, {0, 1, 0});
    glLoadMatrixd(&view.view_mat[0][0]);
    GLint viewport[4];
    // The culling frustum takes its aspect from the viewport's pixel size, not from width and
    // height.
    glGetIntegerv(GL_VIEWPORT, viewport);
    set_frustum_aspect(viewport[2], viewport[3]);
    setup_view_frustum(view.inv_view_mat, 0.1f, far_clip);

    // Both the setting and a hardware stencil buffer are needed; otherwise one full-light pass is
    // drawn.
    const bool shadows = getparam_draw_shadows() && have_hw_accel_stencil_buffer();
    if (!shadows) {
        set_lights(1);
        set_gl_options(gl_set::objects);
        s_player_draw(player, k_light_dir);
        return;
    }
    set_lights(k_shadow_dim);
    set_gl_options(gl_set::objects);
    s_player_draw(player, k_light_dir);
    draw_shadow_volumes(player);
    // Full light only where no shadow face was counted.
    set_lights(1);
    set_gl_options(gl_set::objects_lit);
    s_player_draw(player, k_light_dir);
}
