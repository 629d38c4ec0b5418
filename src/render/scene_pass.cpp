#include "render/scene_pass.h"
#include "render/hooks.h"

#include "platform/fps.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/s_mode.h"
#include "course/course_render.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_heightmap.h"
#include "course/s_course.h"
#include "config/game_config.h"
#include "objsys/s_container.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/viewfrustum.h"

#include "core/clock.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr double k_near_clip = 0.1;
// The interface background colour, also every frame's clear colour.
constexpr GLfloat k_background[4] = {0.48f, 0.63f, 0.9f, 1.0f};

std::optional<scene_view> g_view;
std::vector<render_data> g_render_list;
std::vector<std::pair<float, s_sgnode*>> g_opaque;  // the opaque records of a pass, nearest first
int g_last_records = 0;
int g_last_transparent = 0;

// Profiling: each phase of draw_scene ends in glFinish; its time and, where the
// driver counts them, the fragments that passed the depth test are added up.
struct profiler {
    bool on = false;
    std::vector<scene_phase_stats> phases;
    double started = 0;
    int triangles_before = 0;
    GLuint query = 0;
    PFNGLGENQUERIESPROC gen = nullptr;
    PFNGLBEGINQUERYPROC begin = nullptr;
    PFNGLENDQUERYPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVPROC result = nullptr;

    void start_phase()
    {
        glFinish();
        started = get_monotonic_time();
        triangles_before = benchmark_get_frame_triangle_count();
        if (query) begin(GL_SAMPLES_PASSED, query);
    }
    void end_phase(const char* name)
    {
        if (!on) return;
        GLuint samples = 0;
        if (query) {
            end(GL_SAMPLES_PASSED);
            result(query, GL_QUERY_RESULT, &samples);
        }
        glFinish();
        double t = get_monotonic_time() - started;
        auto it = std::find_if(phases.begin(), phases.end(), [name](const scene_phase_stats& p) { return p.name == name; });
        if (it == phases.end()) it = phases.insert(phases.end(), scene_phase_stats{name});
        it->seconds += t;
        it->fragments += samples;
        it->triangles += (unsigned long long)(std::max(0, benchmark_get_frame_triangle_count() - triangles_before));
        ++it->count;
        start_phase();
    }
};
profiler g_profile;

void phase_done(const char* name)
{
    if (g_profile.on) g_profile.end_phase(name);
}

// The viewport and projection for a w × h rectangle; a collapsed one changes nothing.
void apply_viewport(const viewport_rect& r)
{
    if (r.w <= 0 || r.h <= 0) return;
    glViewport(r.x, r.y, r.w, r.h);
    set_frustum_aspect(r.w, r.h);
    perspective_matrix(r.w, r.h);
    glMatrixMode(GL_MODELVIEW);
}

// Mirroring a course negates the x scale of its scene nodes, which turns their
// triangles' winding; the front face follows so they still show their outside.
// Terrain and racers are not mirrored that way and keep the normal winding.
struct mirrored_nodes_winding {
    explicit mirrored_nodes_winding(bool mirrored) : on(mirrored)
    {
        if (on) glFrontFace(GL_CW);
    }
    ~mirrored_nodes_winding()
    {
        if (on) glFrontFace(GL_CCW);
    }
    mirrored_nodes_winding(const mirrored_nodes_winding&) = delete;
    mirrored_nodes_winding& operator=(const mirrored_nodes_winding&) = delete;
    bool on;
};

bool course_is_mirrored() { return g_game.course && s_course_get_mirroring(g_game.course); }

bool skip_racer(s_player* racer)
{
    const auto& is_local_player = render_get_hooks().is_local_player;
    return g_game.spectator && is_local_player && is_local_player(racer);
}

template <class F>
void for_each_racer(s_player* const* racers, int count, F&& f)
{
    for (int i = 0; i < count; ++i)
        if (racers[i] && !skip_racer(racers[i])) f(racers[i]);
}

// True when anything could be mirrored: a record asking for it or a racer.
bool have_reflections(int count, int racer_count)
{
    if (racer_count > 0 && render_get_hooks().draw_racer_reflection) return true;
    for (int i = 0; i < count; ++i)
        if (g_render_list[size_t(i)].flags & render_flag::draw_reflection) return true;
    return false;
}

void draw_reflections(int count, s_player* const* racers, int racer_count, const vector& light)
{
    set_gl_options(gl_set::reflections);
    {
        mirrored_nodes_winding winding(course_is_mirrored());
        for (int i = 0; i < count; ++i)
            if (g_render_list[size_t(i)].flags & render_flag::draw_reflection)
                s_sgnode_draw_reflection(g_render_list[size_t(i)].node, light);
    }
    if (const auto& draw_reflection = render_get_hooks().draw_racer_reflection)
        for_each_racer(racers, racer_count, [&](s_player* r) { draw_reflection(r, light); });
}

void draw_wire_frame()
{
    GLint modes[2] = {GL_FILL, GL_FILL};
    GLfloat width = 1;
    glGetIntegerv(GL_POLYGON_MODE, modes);
    glGetFloatv(GL_LINE_WIDTH, &width);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2);
    render_course(2);
    glPolygonMode(GL_FRONT, GLenum(modes[0]));
    glPolygonMode(GL_BACK, GLenum(modes[1]));
    glLineWidth(width);
}

void draw_terrain(int view_type, int pass)
{
    switch (view_type) {
    case TERRAIN_TEXTURED: render_course(pass); break;
    case TERRAIN_TEXTURED_WIREFRAME:
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
        render_course(pass);
        glDisable(GL_POLYGON_OFFSET_FILL);
        draw_wire_frame();
        break;
    case TERRAIN_WIREFRAME: draw_wire_frame(); break;
    case TERRAIN_CONTOURS: render_course(4); break;
    default: break;
    }
}

float eye_distance(s_sgnode* node, point eye)
{
    vector d = subtract_points(s_sgnode_get_world_position(node), eye);
    return std::sqrt(dot_product(d, d));
}

// Inserts after the last node farther away, so a node goes before those at its own distance.
void insert_transparent(std::vector<s_sgnode*>& list, s_sgnode* node, point eye)
{
    float d = eye_distance(node, eye);
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (eye_distance(list[i], eye) > d) at = i + 1;
    list.insert(list.begin() + long(at), node);
}

// One pass over the scene: terrain, track marks, opaque objects nearest first,
// racers, then (in the first pass only) sky and fog band, then transparent
// objects far to near. lit selects the lit twins of the state sets.
// leave_out_unlit_faces: the course's objects may leave out the faces turned
// away from the sun (see s_object3d_set_shadowed_pass_light_alone).
void draw_lit_objects(bool lit, bool first, int view_type, int count, s_player* const* racers, int racer_count,
                      const vector& light, bool leave_out_unlit_faces = false)
{
    int pass = lit ? 1 : 0;
    draw_terrain(view_type, pass);
    phase_done(first ? "terrain" : "terrain, shadowed pass");
    set_gl_options(lit_twin(gl_set::track_marks, pass != 0));
    if (const auto& draw_marks = render_get_hooks().draw_track_marks) for_each_racer(racers, racer_count, draw_marks);
    set_gl_options(lit_twin(gl_set::objects, pass != 0));
    std::vector<s_sgnode*> transparent;
    point eye = g_view ? g_view->view_pos : point{0, 0, 0};
    bool mirrored = course_is_mirrored();
    {
        mirrored_nodes_winding winding(mirrored);
        std::vector<std::pair<float, s_sgnode*>>& opaque = g_opaque;
        opaque.clear();
        for (int i = 0; i < count; ++i) {
            const render_data& rd = g_render_list[size_t(i)];
            if (!(rd.flags & render_flag::draw_drawable)) continue;
            if (rd.flags & render_flag::transparent) {
                insert_transparent(transparent, rd.node, eye);
            } else {
                vector d = subtract_points(s_sgnode_get_world_position(rd.node), eye);
                opaque.emplace_back(dot_product(d, d), rd.node);
            }
        }
        // Nearest first: the depth test then rejects what is hidden before it is shaded.
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Racers are drawn by their hooks and draw every face.
        s_object3d_set_shadowed_pass_light_alone(leave_out_unlit_faces);
        for (const auto& [distance, node] : opaque) s_sgnode_draw_drawable(node, light);
        s_object3d_set_shadowed_pass_light_alone(false);
    }
    if (const auto& draw_racer = render_get_hooks().draw_racer)
        for_each_racer(racers, racer_count, [&](s_player* r) { draw_racer(r, light); });
    phase_done(first ? "objects" : "objects, shadowed pass");
    if (first) {
        // Hands what is sent so far to the renderer now: a software renderer then
        // rasterises terrain and objects on its threads while this thread sends the
        // rest of the frame, instead of starting only at the buffer swap.
        glFlush();
        // Behind everything opaque and before anything that blends over it.
        draw_sky_and_fog_band(eye);
        phase_done("sky and fog band");
    }
    {
        mirrored_nodes_winding winding(mirrored);
        for (s_sgnode* node : transparent) s_sgnode_draw_drawable(node, light);
    }
    g_last_transparent = int(transparent.size());
    phase_done(first ? "transparent" : "transparent, shadowed pass");
}

void draw_volumes_with_flag(int count, std::uint8_t flag, const vector& light, int caps)
{
    mirrored_nodes_winding winding(course_is_mirrored());
    for (int i = 0; i < count; ++i)
        if (g_render_list[size_t(i)].flags & flag) s_sgnode_draw_shadow_volume(g_render_list[size_t(i)].node, light, caps);
}

void draw_shadow_volumes(int count, s_player* const* racers, int racer_count, const vector& light)
{
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, float(getparam_shadow_polygon_offset()));
    // Eye-inside volumes need both stencil passes with caps, as the others do without.
    for (gl_set set : {gl_set::shadow_inside_back, gl_set::shadow_inside_front}) {
        set_gl_options(set);
        draw_volumes_with_flag(count, render_flag::eye_in_shadow_volume, light, 1);
    }
    for (gl_set set : {gl_set::shadow_front, gl_set::shadow_back}) {
        set_gl_options(set);
        draw_volumes_with_flag(count, render_flag::draw_shadow_volume, light, 0);
        const auto& draw_volume = render_get_hooks().draw_racer_shadow_volume;
        if (getparam_draw_player_shadows() && draw_volume)
            for_each_racer(racers, racer_count, [&](s_player* r) { draw_volume(r, light); });
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

void set_scene_view(const scene_view& view) { g_view = view; }
const scene_view* get_scene_view() { return g_view ? &*g_view : nullptr; }
void clear_scene_view() { g_view.reset(); }

scene_view make_scene_view(point eye, vector dir, vector up)
{
    vector z = scale_vector(-1, dir);  // the camera looks along its -z
    normalize_vector(&z);
    vector x = cross_product(up, z);
    normalize_vector(&x);
    vector y = cross_product(z, x);
    scene_view v;
    make_identity_matrix(v.inv_view_mat);
    const vector axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        v.inv_view_mat[c][0] = axes[c].x;
        v.inv_view_mat[c][1] = axes[c].y;
        v.inv_view_mat[c][2] = axes[c].z;
    }
    v.inv_view_mat[3][0] = eye.x;
    v.inv_view_mat[3][1] = eye.y;
    v.inv_view_mat[3][2] = eye.z;
    // The inverse of a rigid motion: transposed rotation, rotated negated translation.
    make_identity_matrix(v.view_mat);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) v.view_mat[c][r] = v.inv_view_mat[r][c];
    for (int r = 0; r < 3; ++r)
        v.view_mat[3][r] = -(v.view_mat[0][r] * eye.x + v.view_mat[1][r] * eye.y + v.view_mat[2][r] * eye.z);
    v.view_pos = eye;
    return v;
}

viewport_rect split_viewport_rect(int width, int height, bool top)
{
    int half = height / 2;
    return {0, top ? half : 0, width, half};
}

viewport_rect ui_viewport_rect(int width, int height, int x, int y, int w, int h)
{
    // Interface units are a 640 × 480 grid over the window (single-precision factors, floored).
    auto sx = [width](int v) { return int(std::floor(float(width) * float(v) * 0.0015625f)); };
    auto sy = [height](int v) { return int(std::floor(float(height) * float(v) * 0.0020833334f)); };
    return {sx(x), sy(y), sx(w), sy(h)};
}

void perspective_matrix(int w, int h)
{
    if (w <= 0 || h <= 0) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(getparam_fov(), double(w) / double(h), k_near_clip, getparam_forward_clip_distance() + 5.0);
}

void reshape(int w, int h)
{
    setparam_x_resolution(w);
    setparam_y_resolution(h);
    apply_viewport({0, 0, w, h});
}

void restore_viewport() { apply_viewport({0, 0, getparam_x_resolution(), getparam_y_resolution()}); }

void top_viewport() { apply_viewport(split_viewport_rect(getparam_x_resolution(), getparam_y_resolution(), true)); }

void bottom_viewport()
{
    apply_viewport(split_viewport_rect(getparam_x_resolution(), getparam_y_resolution(), false));
}

void setup_ui_viewport(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0) return;
    viewport_rect r = ui_viewport_rect(getparam_x_resolution(), getparam_y_resolution(), x, y, w, h);
    if (r.w <= 0 || r.h <= 0) return;
    glViewport(r.x, r.y, r.w, r.h);
    set_frustum_aspect(r.w, r.h);
    perspective_matrix(w, h);
    glMatrixMode(GL_MODELVIEW);
}

void draw_split_viewport_frame()
{
    int w = getparam_x_resolution(), half = getparam_y_resolution() / 2;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, half, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    set_gl_options(gl_set::overlay);
    tglDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 1);
    glLineWidth(1);
    // Through the centres of the outermost pixels: a line on a pixel boundary
    // may light the pixel outside the viewport, and the frame's left and
    // bottom sides would vanish.
    float right = float(w) - 0.5f, top = float(half) - 0.5f;
    glBegin(GL_LINE_LOOP);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(0.5f, top);
    glVertex2f(right, top);
    glVertex2f(right, 0.5f);
    glEnd();
}

void clear_rendering_context()
{
    tglDepthMask(true);
    glClearColor(k_background[0], k_background[1], k_background[2], k_background[3]);
    glClearStencil(0);
    tglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void set_material(float dr, float dg, float db, float da, float sr, float sg, float sb, float sa, float shininess)
{
    const GLfloat diffuse[4] = {dr, dg, db, da};
    const GLfloat specular[4] = {sr, sg, sb, sa};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glColor4fv(diffuse);
}

void draw_billboard(float x, float y, float z, float width, float height, bool upright, float s0, float t0, float s1,
                    float t1)
{
    if (!g_view) return;
    const matrix& m = g_view->inv_view_mat;
    vector right{float(m[0][0]), float(m[0][1]), float(m[0][2])};
    vector up{float(m[1][0]), float(m[1][1]), float(m[1][2])};
    vector normal{float(m[2][0]), float(m[2][1]), float(m[2][2])};
    if (upright) {
        up = {0, 1, 0};
        right.y = 0;
        normalize_vector(&right);  // a camera rolled 90° leaves it degenerate; accepted
        normal = cross_product(right, up);
    }
    point p{x, y, z};
    vector hr = scale_vector(width / 2, right), hu = scale_vector(height / 2, up);
    glBegin(GL_QUADS);
    glNormal3f(normal.x, normal.y, normal.z);
    point c = move_point(point_minus_vector(p, hr), scale_vector(-1, hu));
    glTexCoord2f(s0, t0);
    glVertex3f(c.x, c.y, c.z);
    c = move_point(move_point(p, hr), scale_vector(-1, hu));
    glTexCoord2f(s1, t0);
    glVertex3f(c.x, c.y, c.z);
    c = move_point(move_point(p, hr), hu);
    glTexCoord2f(s1, t1);
    glVertex3f(c.x, c.y, c.z);
    c = move_point(point_minus_vector(p, hr), hu);
    glTexCoord2f(s0, t1);
    glVertex3f(c.x, c.y, c.z);
    glEnd();
    benchmark_incr_triangle_count(2);
}


void draw_scene(s_player* const* racers, int racer_count, int view_type)
{
    if (!g_view) return;
    bool stencil = have_hw_accel_stencil_buffer();
    bool shadows = getparam_draw_shadows() && stencil;
    bool reflections = getparam_draw_reflections() && stencil;
    s_course* course = g_game.course;
    if (g_profile.on) g_profile.start_phase();
    if (course && s_course_get_heightmap(course)) s_heightmap_update_quadtree(s_course_get_heightmap(course), g_view->view_pos);
    phase_done("terrain level of detail");
    vector light = course ? s_course_get_shadow_light_direction(course) : vector{0, -1, 0};

    g_render_list.resize(SGNODE_RENDER_LIST_SIZE);
    int count = g_game.scene ? s_sgnode_build_render_list(g_game.scene, g_render_list.data(), SGNODE_RENDER_LIST_SIZE,
                                                          light, render_request::eye_in_shadow_test)
                             : 0;
    g_last_records = count;
    phase_done("render list");

    // With shadows the scene is drawn fully lit, the volumes count shadow faces
    // in the stencil, and only the pixels they mark are drawn again dimmed: the
    // second pass shades the shadowed pixels alone.
    if (course) s_course_setup_lighting(course, shadows ? false : true);
    // Without anything to mirror the depth clears around the reflections
    // change nothing (the frame starts cleared) but cost a pass each.
    // Mirror images show only through terrain drawn over them; with none in
    // view they would be drawn (twice with shadows) only to be covered.
    bool mirrored_any = reflections && have_reflections(count, racer_count) &&
                        (!course || !s_course_get_heightmap(course) ||
                         s_heightmap_view_can_show_reflections(s_course_get_heightmap(course)));
    if (mirrored_any) {
        draw_reflections(count, racers, racer_count, light);
        tglClear(GL_DEPTH_BUFFER_BIT);
        phase_done("reflections");
    }
    if (!shadows && course) s_course_setup_lighting(course, false);
    draw_lit_objects(shadows, true, view_type, count, racers, racer_count, light);
    if (shadows) {
        draw_shadow_volumes(count, racers, racer_count, light);
        phase_done("shadow volumes");
        if (course) s_course_setup_lighting(course, true);
        set_gl_shadowed_only(true);
        if (mirrored_any) {
            set_gl_options(gl_set::reflections);
            tglClear(GL_DEPTH_BUFFER_BIT);
            draw_reflections(count, racers, racer_count, light);
            tglClear(GL_DEPTH_BUFFER_BIT);
            phase_done("reflections, shadowed pass");
        }
        // Faces left out keep what the lit pass drew, depth included; after the
        // reflections the depth was cleared, and every face must draw again.
        bool leave_out = !mirrored_any && course && s_course_lit_by_shadow_light_alone(course);
        draw_lit_objects(false, false, view_type, count, racers, racer_count, light, leave_out);
        set_gl_shadowed_only(false);
        if (course) s_course_setup_lighting(course, false);
    }
    if (getparam_draw_particles() && g_game.mode != GAME_OVER && render_get_hooks().draw_particles) {
        set_gl_options(gl_set::particles);
        render_get_hooks().draw_particles();
        phase_done("particles");
    }
    if (g_profile.on && g_profile.query) g_profile.end(GL_SAMPLES_PASSED);
}

void draw_node_tree(s_sgnode* root)
{
    if (!g_view || !root) return;
    s_course* course = g_game.course;
    const vector light = course ? s_course_get_shadow_light_direction(course) : vector{0, -1, 0};
    std::vector<render_data> list(256);
    const int count = s_sgnode_build_render_list_no_cull(root, list.data(), int(list.size()), light, 0);
    s_sgnode_sort_render_list(list.data(), count);
    if (course) s_course_setup_lighting(course, false);
    set_gl_options(gl_set::objects);
    for (int i = 0; i < count; ++i)
        if (list[size_t(i)].flags & render_flag::draw_drawable) s_sgnode_draw_drawable(list[size_t(i)].node, light);
}

void scene_pass_set_profiling(bool on)
{
    g_profile.on = on;
    if (!on || g_profile.query) return;
    // Fragment counts need occlusion queries (OpenGL 1.5); without them only times are kept.
    g_profile.gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    g_profile.begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
    g_profile.end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
    g_profile.result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    if (g_profile.gen && g_profile.begin && g_profile.end && g_profile.result) g_profile.gen(1, &g_profile.query);
}

const std::vector<scene_phase_stats>& scene_pass_profile() { return g_profile.phases; }

int scene_last_record_count() { return g_last_records; }
int scene_last_transparent_count() { return g_last_transparent; }
