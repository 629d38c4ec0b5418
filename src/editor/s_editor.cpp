/*
 * Runs the course editor as a game mode: each frame applies the held mouse brush to the heightmap
 * under the pointer, flies a free camera from the held keys, draws the scene with debug overlays
 * and moves the picked object. Key events go through editor_key, and run_command carries out the
 * command it answers; mouse buttons pick vertices or objects, place boundary pieces and bracket
 * each stroke with script calls. State lives in the s_editor instance, and g_active points to it
 * between init and term so s_editor_camera can answer the camera. The elevation and terrain
 * bitmaps are written only when their modified flags are set, and racing writes both first because
 * init reloads the course when the race ends. s_editor_register_class exposes the settings and
 * commands to scripts.
 */
#include "editor/s_editor.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/course_render.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "math/alglib.h"
#include "objsys/s_class.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "race/view.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "scene/s_bounding_volume.h"
#include "scene/s_sgnode.h"
#include "scene/screenshot.h"
#include "scene/viewfrustum.h"
#include "screens/loading.h"
#include "ui/console.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The registered script class; set by s_editor_register_class and answered by s_editor_get_class,
// null before registration.
s_class* g_class = nullptr;
s_editor* g_active = nullptr;  // the editor while its mode runs

// Raised above the terrain so the first view is not cut by the near plane.
constexpr float k_eye_height = 2.0f;
// Words in the OpenGL selection buffer. A hit record takes three words plus one per name, so with
// the two names of a vertex box each record is five words and 102 records fit.
constexpr int k_select_buffer_size = 512;

// Null when there is no course or the course has no surface; the callers check for null before
// using it.
s_heightmap* heightmap()
{
    s_course* course = g_game.course;
    if (!course || !s_course_has_surface(course)) return nullptr;
    return s_course_get_heightmap(course);
}

// Packs the heightmap into the grid the brushes work on. The elevation pointer points into the
// heightmap's vector, so the grid holds only while that storage is unchanged. row_drop is the
// slope's height change per row: angle 45, length 100 and nz 50 give tan(45°)·100/50 = 2 units.
edit_grid grid_of(const s_heightmap* hm)
{
    edit_grid g;
    g.nx = hm->nx, g.nz = hm->nz;
    g.elevations = hm->elevations.data();
    g.row_drop = std::tan(hm->angle * float(ZV_DEG_TO_RAD)) * hm->length / float(hm->nz);
    return g;
}

// Runs a script procedure with words as its arguments, each one list word (never parsed as code).
bool call_script(std::vector<std::string> words, std::string* result = nullptr)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    // Without an interpreter nothing runs and the call counts as failed.
    if (!interp) return false;
    std::vector<Tcl_Obj*> objs;
    for (const std::string& w : words) {
        objs.push_back(Tcl_NewStringObj(w.data(), int(w.size())));
        // Holds each object through the evaluation; the loop after it releases them.
        Tcl_IncrRefCount(objs.back());
    }
    int rc = Tcl_EvalObjv(interp, int(objs.size()), objs.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
    // The result is copied before Tcl_ResetResult clears it, so the text outlives the reset for
    // the warning or the caller, and the next call starts from an empty result.
    std::string text = Tcl_GetStringResult(interp);
    Tcl_ResetResult(interp);
    if (rc != TCL_OK) {
        print_warning(10, "Error executing %s: %s", words[0].c_str(), text.c_str());
        return false;
    }
    if (result) *result = text;
    return true;
}

// A message the user must see: a warning and a console line.
void tell(int level, const std::string& text)
{
    print_warning(level, "%s", text.c_str());
    console_add_scroll_line(text.c_str());
}

// Height 0 where there is no heightmap, so the camera and placed objects sit at 0 on a course
// without a surface.
float terrain_height(float x, float z)
{
    s_heightmap* hm = heightmap();
    return hm ? s_heightmap_get_height(hm, x, z) : 0.0f;
}

// Writes one course bitmap when the editing changed it; a failure names the file and keeps the edits.
bool write_if_modified(bool& modified, const std::string& file, const char* what, const char* kept,
                       const std::function<bool()>& write)
{
    // An unchanged bitmap counts as success, so racing can go ahead without a write.
    if (!modified) {
        console_add_scroll_line((std::string(what) + " unchanged: nothing written").c_str());
        return true;
    }
    if (!write()) {
        tell(1, "Could not write " + file + ": " + kept + " stay in the editor");
        return false;
    }
    // The flag is cleared only after a successful write; a failure leaves it set, so the next
    // write tries again.
    modified = false;
    console_add_scroll_line(("wrote " + file).c_str());
    return true;
}

// Applies every change, overlapping ones adding up, and recomputes normals over the box of touched
// cells grown by one on each side, because a neighbour's normal depends on the changed heights.
// Changes at (3,5) and (6,7) update columns 2 to 7 and rows 4 to 8; the grown box may reach one
// past the grid's edge.
void apply_changes(s_heightmap* hm, const std::vector<vertex_change>& changes)
{
    // The early return keeps the inverted start box from reaching the normal update.
    if (changes.empty()) return;
    // Starts from an inverted box so the first change sets all four bounds.
    int i0 = hm->nx, j0 = hm->nz, i1 = -1, j1 = -1;
    for (const vertex_change& c : changes) {
        s_heightmap_adjust_elevation(hm, c.col, c.row, c.delta);
        i0 = std::min(i0, c.col), j0 = std::min(j0, c.row), i1 = std::max(i1, c.col), j1 = std::max(j1, c.row);
    }
    s_heightmap_update_normals(hm, i0 - 1, j0 - 1, i1 + 1, j1 + 1);
}

// The world position of a vertex's centre, as objects are placed on picks.
point vertex_centre(const s_heightmap* hm, grid_vertex v)
{
    // x is the middle of the column's cell: width 100, nx 50 and column 3 give 3.5·2 = 7. z grows
    // negative with the row, and y is the terrain height there. This spacing differs from
    // vertex_position, which puts the grid points on width/(nx−1).
    float x = (float(v.col) + 0.5f) * hm->width / float(hm->nx), z = -float(v.row) * hm->length / float(hm->nz);
    return {x, terrain_height(x, z), z};
}

void unpick_object(s_editor* e)
{
    // The picked flag is cleared on the node before the reference is dropped.
    if (e->picked_object) s_sgnode_set_picked(e->picked_object.get(), 0);
    e->picked_object.reset();
}

void pick_object(s_editor* e, s_sgnode* node)
{
    // Unpicking first keeps the picked flag on one node at most; a null node only unpicks.
    unpick_object(e);
    if (!node) return;
    e->picked_object = s_ref<s_sgnode>(node);
    s_sgnode_set_picked(node, 1);
}

void remove_editor_player(s_editor* e)
{
    if (!e->editor_player) return;
    // The member is cleared before unloading, and the reference taken by s_editor_create_player is
    // dropped. The object is deleted through the script only when s_object_can_delete allows it.
    s_player* p = std::exchange(e->editor_player, nullptr);
    s_player_unload_character(p);
    s_object_decr_ref_count(p);
    if (s_object_can_delete(p)) s_script_objdel(p);
}

void save_terrain_paint(s_editor* e)
{
    // Only the paint terrain's name is kept, not the reference, so a reload may replace the
    // terrain; restore_terrain_paint looks it up again.
    if (e->terrain_paint) e->saved_paint_name = s_object_get_name(e->terrain_paint.get());
    e->terrain_paint.reset();
}

void restore_terrain_paint(s_editor* e)
{
    // Prefers the saved name while it still names an s_terrain, else the first child of the
    // terrains container when that is a terrain; when neither holds, terrain_paint is left as it
    // was.
    s_object* obj = nullptr;
    if (!e->saved_paint_name.empty() && s_script_lookup_object(e->saved_paint_name.c_str(), &obj))
        if (auto* t = dynamic_cast<s_terrain*>(obj)) {
            e->terrain_paint = s_ref<s_terrain>(t);
            return;
        }
    if (g_game.terrains) {
        std::vector<s_object*> children = s_container_get_children(g_game.terrains);
        if (!children.empty())
            if (auto* t = dynamic_cast<s_terrain*>(children.front())) e->terrain_paint = s_ref<s_terrain>(t);
    }
}

// Loads the current race's course again. The course script keeps the screen
// alive through the render server, which runs this mode's frame meanwhile:
// that frame shows the loading screen until the course is whole again.
void load_course_again(s_editor* e)
{
    e->reloading = true;
    s_course_set_loading(g_game.course, true);
    s_course_load(g_game.course, g_game.current_race.course.c_str(), false);
    s_course_set_mirroring(g_game.course, g_game.current_race.mirrored);
    s_course_set_loading(g_game.course, false);
    // Cleared only after the course's own loading flag is lowered, so the next frame draws the
    // scene again.
    e->reloading = false;
}

void camera_at_start(s_editor* e)
{
    s_course* course = g_game.course;
    // The start point's second coordinate is the world z. The eye sits k_eye_height above the
    // ground there, and azimuth 180 turns the forward axis {0,0,1} to {0,0,−1}, the way grid rows
    // advance.
    point2d start = course ? s_course_get_start_pt(course) : point2d{0, 0};
    e->view.view_pos = {start.x, terrain_height(start.x, start.y) + k_eye_height, start.y};
    e->azimuth = 180, e->elevation = 0;
}

// The view record from the camera's place and angles; with dt the fly keys move it first.
void update_fly_view(s_editor* e, float dt)
{
    // step is 10·dt·velocity: dt 0.02 and multiplier 4 give 0.8 units a frame. Left minus right
    // and forward minus back cancel opposing keys. The move is rotated by elevation too, so flying
    // follows the look's pitch. With dt 0 only the view matrices are rebuilt, which picking relies
    // on.
    const float step = 10 * dt * float(e->settings.velocity_multiplier);
    const float x = (float(e->input.left) - float(e->input.right)) * step;
    const float z = (float(e->input.forward) - float(e->input.back)) * step;
    vector move = editor_view_rotate(e->azimuth, e->elevation, {x, 0, z});
    e->view.view_pos = move_point(e->view.view_pos, move);
    e->view.view_dir = editor_view_rotate(e->azimuth, e->elevation, {0, 0, 1});
    e->view.view_up = editor_view_rotate(e->azimuth, e->elevation, {0, 1, 0});
    setup_view_matrix(e->view);
    setup_view_frustum(e->view.inv_view_mat, 0.1f, float(getparam_forward_clip_distance()));
    set_course_clipping(true);
    set_course_eye_point(e->view.view_pos);
    update_listener_for_view(0, e->view);
}

// The vertex under window pixel (x, y from the bottom) by the coordinate-encoding terrain style.
std::optional<grid_vertex> colour_pick(s_editor* e, int x, int y)
{
    // Draws the course in the picking style into the back buffer, with texture planes set relative
    // to the camera's vertex, reads the one pixel under the pointer and decodes it back to a grid
    // vertex. It needs a heightmap with a quadtree, and the quadtree is updated from the current
    // eye so that this pass draws the same terrain the view shows.
    s_heightmap* hm = heightmap();
    if (!hm || !hm->quadtree) return std::nullopt;
    clear_rendering_context();
    restore_viewport();
    update_fly_view(e, 0);
    s_heightmap_update_quadtree(hm, e->view.view_pos);
    const grid_vertex camera =
        pick_camera_vertex(e->view.view_pos.x, e->view.view_pos.z, hm->nx, hm->nz, hm->width, hm->length);
    float s[4], t[4];
    pick_texgen_planes(hm->nx, hm->nz, hm->width, hm->length, camera, s, t);
    // The colours must reach the frame buffer exactly as the texture holds them.
    glDisable(GL_DITHER);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    render_course(COURSE_DRAW_PICKING);
    glEnable(GL_DITHER);
    std::uint8_t pixel[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The clear colour, rounded to bytes as the frame buffer holds it, goes to decode_pick as the
    // background colour.
    const std::uint8_t clear_rgb[3] = {std::uint8_t(std::lround(clear[0] * 255)), std::uint8_t(std::lround(clear[1] * 255)),
                                       std::uint8_t(std::lround(clear[2] * 255))};
    return decode_pick(pixel, clear_rgb, camera, hm->nx, hm->nz);
}

// The names of the nearest hit of a selection pass drawn by draw; empty for no hit
// (an overflowing buffer answers −1 hits: no hit, never a walk over a negative count).
std::vector<GLuint> select_at(s_editor* e, int x, int y, const std::function<void()>& draw)
{
    // Projection is replaced by a one-pixel pick region times the view's perspective, with the far
    // plane 5 units past the forward clip distance. Each hit record is name count, minimum depth,
    // maximum depth and then the names.
    std::vector<GLuint> buffer(k_select_buffer_size);
    restore_viewport();
    update_fly_view(e, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glSelectBuffer(k_select_buffer_size, buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(x, y, 1, 1, viewport);
    // The height is taken as at least 1, so a zero-height viewport does not divide by zero.
    gluPerspective(getparam_fov(), double(viewport[2]) / double(std::max(1, viewport[3])), 0.1,
                   getparam_forward_clip_distance() + 5.0);
    glMatrixMode(GL_MODELVIEW);
    draw();
    const GLint hits = glRenderMode(GL_RENDER);
    restore_viewport();
    std::vector<GLuint> best;
    // Starts at the largest GLuint so the first record with names always wins.
    GLuint best_depth = ~0u;
    size_t at = 0;
    for (GLint h = 0; h < hits; ++h) {
        // Reading stops at a record that would run past the buffer.
        if (at + 3 > buffer.size()) break;
        const GLuint names = buffer[at], zmin = buffer[at + 1];
        if (at + 3 + names > buffer.size()) break;
        // Records without names are skipped; with <=, a later record at equal depth replaces an
        // earlier one.
        if (names > 0 && zmin <= best_depth) {
            best_depth = zmin;
            best.assign(buffer.begin() + long(at + 3), buffer.begin() + long(at + 3 + names));
        }
        at += 3 + names;
    }
    return best;
}

// Calls f for the grid vertices within the display area around the camera's vertex.
template <class F>
void for_displayed_vertices(s_editor* e, const s_heightmap* hm, F&& f)
{
    // Visits a square of side 2a+1 around the camera's vertex, clipped to the grid: area 20 gives
    // up to 41·41 = 1681 vertices.
    const grid_vertex c =
        pick_camera_vertex(e->view.view_pos.x, e->view.view_pos.z, hm->nx, hm->nz, hm->width, hm->length);
    const int a = e->settings.vertex_display_area;
    for (int row = std::max(0, c.row - a); row <= std::min(hm->nz - 1, c.row + a); ++row)
        for (int col = std::max(0, c.col - a); col <= std::min(hm->nx - 1, c.col + a); ++col) f(grid_vertex{col, row});
}

point vertex_position(const s_heightmap* hm, grid_vertex v)
{
    // Grid points lie width/(nx−1) apart, so column 0 is at x 0 and column nx−1 at x width; y is
    // the raw elevation, not terrain_height.
    float x = float(v.col) * hm->width / float(hm->nx - 1), z = -float(v.row) * hm->length / float(hm->nz - 1);
    return {x, hm->elevations[size_t(v.row) * size_t(hm->nx) + size_t(v.col)], z};
}

void draw_box(point p, float h)
{
    // An axis-aligned cube of half size h centred on p, drawn as six quads.
    glBegin(GL_QUADS);
    const float x0 = p.x - h, x1 = p.x + h, y0 = p.y - h, y1 = p.y + h, z0 = p.z - h, z1 = p.z + h;
    const float faces[6][4][3] = {
        {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
    };
    for (const auto& face : faces)
        for (const auto& v : face) glVertex3f(v[0], v[1], v[2]);
    glEnd();
}

void draw_vertex_boxes(s_editor* e, const s_heightmap* hm, bool naming)
{
    // Half size is a tenth of the smaller cell side: cells of 2 by 3 give 0.2.
    const float half = 0.1f * std::min(hm->width / float(hm->nx), hm->length / float(hm->nz));
    for_displayed_vertices(e, hm, [&](grid_vertex v) {
        const point p = vertex_position(hm, v);
        // With naming each box carries two names, column then row, which pick_with_selection reads
        // back; no colour or normal is drawn then.
        if (naming) {
            glPushName(GLuint(v.col));
            glPushName(GLuint(v.row));
        } else {
            const s_terrain* t = hm->terrain_types.empty() ? nullptr : hm->terrain_types[size_t(v.row) * size_t(hm->nx) + size_t(v.col)];
            const std::uint32_t c = s_terrain_get_colour(t);
            // The terrain colour is packed red in the low byte, green next and blue from bit 16.
            glColor4ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte(c >> 16), 255);
        }
        draw_box(p, half);
        if (naming) {
            glPopName();
            glPopName();
            // Returns from the lambda, ending this vertex only.
            return;
        }
        const vector n = hm->normals[size_t(v.row) * size_t(hm->nx) + size_t(v.col)];
        glColor4f(0, 0, 0, 1);
        glBegin(GL_LINES);
        glVertex3f(p.x, p.y, p.z);
        // A black normal line six half sizes long.
        glVertex3f(p.x + n.x * half * 6, p.y + n.y * half * 6, p.z + n.z * half * 6);
        glEnd();
    });
}

void draw_picked_vertices(s_editor* e, const s_heightmap* hm)
{
    // Each picked vertex gets two crossed diamonds, one in the x–y plane and one in the z–y plane,
    // of half size three tenths of the smaller cell side.
    const float h = 0.3f * std::min(hm->width / float(hm->nx), hm->length / float(hm->nz));
    glColor4f(1, 0.89f, 0.01f, 1);
    for (const grid_vertex& v : e->picked_vertices) {
        const point p = vertex_position(hm, v);
        glBegin(GL_LINE_LOOP);
        glVertex3f(p.x - h, p.y, p.z);
        glVertex3f(p.x, p.y + h, p.z);
        glVertex3f(p.x + h, p.y, p.z);
        glVertex3f(p.x, p.y - h, p.z);
        glEnd();
        glBegin(GL_LINE_LOOP);
        glVertex3f(p.x, p.y, p.z - h);
        glVertex3f(p.x, p.y + h, p.z);
        glVertex3f(p.x, p.y, p.z + h);
        glVertex3f(p.x, p.y - h, p.z);
        glEnd();
    }
}

// The scene's nodes that the debug overlays and object picking go through.
std::vector<render_data> overlay_list(const s_editor* e)
{
    // The request flags follow the bounding-volume and collidable settings. The list is sized to
    // the maximum and then cut to the count built; a negative count gives an empty list.
    std::vector<render_data> list(SGNODE_RENDER_LIST_SIZE);
    if (!g_game.scene) return {};
    unsigned request = 0;
    if (e->settings.draw_bounding_volumes) request |= render_request::show_drawable_bvs;
    if (e->settings.draw_collidables) request |= render_request::show_collidables;
    const vector light = g_game.course ? s_course_get_shadow_light_direction(g_game.course) : vector{0, -1, 0};
    int n = s_sgnode_build_render_list(g_game.scene, list.data(), SGNODE_RENDER_LIST_SIZE, light, request);
    list.resize(size_t(std::max(n, 0)));
    return list;
}

void draw_debug_overlays(s_editor* e, const s_heightmap* hm)
{
    set_gl_options(gl_set::debug_lines);
    tglDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 1, 1);
    // As outlines: solid volumes would hide the objects they stand for.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (const render_data& rd : overlay_list(e)) {
        if (rd.flags & render_flag::draw_drawable_bv) s_sgnode_draw_drawable_bv(rd.node);
        if (rd.flags & render_flag::draw_collidable) s_sgnode_draw_collidable(rd.node);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Reset and start points are drawn only while reset_point_display is on; AI targets are drawn
    // every time.
    if (e->settings.reset_point_display) {
        draw_node_tree(g_game.reset_points);
        draw_node_tree(g_game.start_points);
    }
    draw_node_tree(g_game.ai_targets);
    // GL options are set again after the node trees, so the vertex and pick markers start from the
    // debug-line state.
    set_gl_options(gl_set::debug_lines);
    tglDisable(GL_TEXTURE_2D);
    if (hm && e->settings.vertex_display) {
        set_gl_options(gl_set::editor_picking);
        draw_vertex_boxes(e, hm, false);
    }
    set_gl_options(gl_set::debug_lines);
    if (hm) draw_picked_vertices(e, hm);
}

// "none" when no object is picked.
const char* picked_name(const s_editor* e) { return e->picked_object ? s_object_get_name(e->picked_object.get()) : "none"; }

void draw_help(const s_editor* e)
{
    // Six fixed lines and three with the current settings. A set flat_modification_space shows
    // "No" for slope space. Nothing is drawn when the font binding has no metrics.
    static const char* const fixed[] = {
        "Movement: w,a,s,d   Speed: 1..5   Mouselook: left button",
        "Vertex Display: v   Pick: right button  Adjust Height: middle button",
        "Deselect All: space   Save Elev: e   Reload: r   Exit: escape",
        "Follow terrain: f   Toggle Help Display: h",
        "Translate: arrows   Rotate: keypad   Toggle BVs: b",
        "Toggle boundary drawing: l   Toggle reflection on obj: m",
    };
    std::vector<std::string> lines(std::begin(fixed), std::end(fixed));
    char text[256];
    std::snprintf(text, sizeof text, "Selection Mode(o): %s   Modification Area(,/.): %d", edit_mode_name(e->settings.mode),
                  e->settings.vertex_edit_area);
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "Vertex Area(KP2/3): %d   PolyMode(p): %s   Blur Radius(PgDn,PgUp): %d",
                  e->settings.vertex_display_area, draw_style_name(e->settings.style), e->settings.blur_filter_size);
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "Slope Space(u): %s   Selected Object: %s",
                  e->settings.flat_modification_space ? "No" : "Yes", picked_name(e));
    lines.emplace_back(text);

    const char* binding = "flythru_help_text";
    int width = 0, ascent = 0, descent = 0;
    if (!screen_text_font_metrics(binding, "Mg", &width, &ascent, &descent)) {
        print_warning(10, "Couldn't get font for binding %s", binding);
        return;
    }
    // Line height is ascent plus descent plus 3; the panel's top sits 8 below the UI's top.
    const int line = ascent + descent + 3, top = get_ui_y_resolution() - 8;
    int widest = 0;
    for (const std::string& l : lines)
        if (screen_text_metrics(binding, l, &width, &descent)) widest = std::max(widest, width);
    // The panel is 12 wider than the widest line and reaches just past the lines above and below.
    draw_panel(4, top - line * int(lines.size()) - 4, 12 + widest, top + 2, k_text_panel_colour);
    int y = top - ascent;
    for (const std::string& l : lines) {
        draw_text_at(binding, l, 8, y);
        y -= line;
    }
}

// The console's lines over the lower part of the screen.
void draw_console()
{
    // Splits the console text on newlines, keeping an empty piece after a trailing one: "a\nb\n"
    // gives "a", "b" and "". The loop runs at least once, so there is always a line.
    const char* binding = "console_text";
    int width = 0, ascent = 0, descent = 0;
    if (!screen_text_font_metrics(binding, "Mg", &width, &ascent, &descent)) return;
    std::vector<std::string> lines;
    std::string text = console_text();
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        lines.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    const int line = ascent + descent + 2;
    // At most as many lines as fit in half the screen; the newest ones are kept.
    const int shown = std::min(int(lines.size()), (get_ui_y_resolution() / 2) / line);
    draw_panel(0, 0, get_ui_x_resolution(), shown * line + 6, k_text_panel_colour);
    // Lines go downward from the oldest shown: 3 lines of height 14 start at 4 + descent + 28 and
    // end at 4 + descent at the bottom.
    int y = 4 + descent + (shown - 1) * line;
    for (size_t i = lines.size() - size_t(shown); i < lines.size(); ++i, y -= line) draw_text_at(binding, lines[i], 6, y);
}

void draw_interface(s_editor* e)
{
    ui_setup_display();
    if (e->console_shown) draw_console();
    if (e->settings.help_display) draw_help(e);
    char text[64];
    std::snprintf(text, sizeof text, "FPS: %.1f  Tris: %d", get_fps(), benchmark_get_frame_triangle_count());
    draw_text_at("fps", text, get_ui_x_resolution() - 200, 12);
    // The cursor is hidden while the left button is held for mouse-look; pointer_y is kept from
    // the bottom, so it is turned back to window rows first.
    if (!e->buttons[0]) {
        int ux = 0, uy = 0;
        screen_coords_to_ui_coords(e->pointer_x, getparam_y_resolution() - e->pointer_y, &ux, &uy);
        ui_draw_cursor(ux, uy);
    }
}

void move_object_to(s_editor* e, grid_vertex v)
{
    s_heightmap* hm = heightmap();
    if (!hm || !e->picked_object) return;
    s_sgnode* node = e->picked_object.get();
    point old = s_sgnode_get_position(node);
    point to = vertex_centre(hm, v);
    // Keeps the object's height above the ground: y 12 over ground 10, moved to ground 15, becomes
    // 17.
    to.y = old.y + terrain_height(to.x, to.z) - terrain_height(old.x, old.z);
    s_sgnode_set_position(node, to);
}

void move_picked_object(s_editor* e, float dt)
{
    // Acts only in object mode. Called after the scene is drawn, so the move shows on the next
    // frame.
    if (!e->picked_object || e->settings.mode != edit_mode::object) return;
    s_sgnode* node = e->picked_object.get();
    const float v = float(e->settings.velocity_multiplier);
    const object_motion& m = e->input.motion;
    point old = s_sgnode_get_position(node);
    // Translation is dt·velocity·rate on each axis.
    point to{old.x + dt * v * m.translate[0], old.y + dt * v * m.translate[1], old.z + dt * v * m.translate[2]};
    if (e->settings.follow_terrain) to.y += terrain_height(to.x, to.z) - terrain_height(old.x, old.z);
    if (to.x != old.x || to.y != old.y || to.z != old.z) s_sgnode_set_position(node, to);
    // Rotation is dt·velocity·6 times each axis's rate.
    const float turn = dt * v * 6;
    if (m.rotate[0] != 0 || m.rotate[1] != 0 || m.rotate[2] != 0)
        s_sgnode_rotate(node, turn * m.rotate[0], turn * m.rotate[1], turn * m.rotate[2]);
    if (m.scale[0] != 1 || m.scale[1] != 1 || m.scale[2] != 1) {
        // Scale multiplies by factor^power with power (ln v + 1)·dt: v 4 and dt 0.1 give power
        // 0.239, so a factor of 2 grows the object about 1.18 times a frame.
        const float power = (std::log(v) + 1) * dt;
        vector s = s_sgnode_get_scale(node);
        s_sgnode_set_scale(node, {s.x * std::pow(m.scale[0], power), s.y * std::pow(m.scale[1], power),
                                  s.z * std::pow(m.scale[2], power)});
    }
}

// The brush of the current mode under the pointer while the middle or right button is held.
void apply_held_brush(s_editor* e, float dt)
{
    // Vertex mode is skipped because its drag lives in pointer_moved. Object mode acts only on the
    // middle button with an object picked and boundary drawing off, and texture painting only with
    // a paint terrain. The hit comes from a colour pick under the pointer each frame the button is
    // held.
    const bool middle = e->buttons[1], right = e->buttons[2];
    if (!middle && !right) return;
    const edit_mode mode = e->settings.mode;
    if (mode == edit_mode::vertex) return;
    if (mode == edit_mode::object && (!middle || !e->picked_object || e->input.boundary_drawing)) return;
    if (mode == edit_mode::paint_texture && !e->terrain_paint) return;
    std::optional<grid_vertex> hit = colour_pick(e, e->pointer_x, e->pointer_y);
    s_heightmap* hm = heightmap();
    if (!hit || !hm) return;
    const float v = float(e->settings.velocity_multiplier);
    const int radius = e->settings.vertex_edit_area;
    const bool flat = e->settings.flat_modification_space;
    const edit_grid g = grid_of(hm);
    switch (mode) {
    case edit_mode::paint_height:
        // The right button lowers: dt 0.02 and velocity 4 give ∓0.32 per frame to brush_move.
        apply_changes(hm, brush_move(g, *hit, radius, (right ? -4 : 4) * dt * v, flat));
        e->elevation_modified = true;
        break;
    case edit_mode::smooth_height:
        // Strength is capped at 1: dt 0.05 with velocity 4 gives 0.6, while dt 0.1 would give 1.2
        // and is cut to 1.
        apply_changes(hm, brush_smooth(g, e->blur, *hit, radius, std::min(3 * dt * v, 1.0f), right, flat));
        e->elevation_modified = true;
        break;
    case edit_mode::make_nice:
        if (auto c = brush_make_nice(g, *hit, right)) {
            s_heightmap_adjust_elevation(hm, c->col, c->row, c->delta);
            // A single change, so its normals are redone over the 3 by 3 block around it.
            s_heightmap_update_normals(hm, c->col - 1, c->row - 1, c->col + 1, c->row + 1);
            e->elevation_modified = true;
        }
        break;
    case edit_mode::paint_texture:
        for (int dj = -radius; dj <= radius; ++dj)
            for (int di = -radius; di <= radius; ++di) {
                const int col = hit->col + di, row = hit->row + dj;
                // Paints cells strictly inside the radius and on the grid: radius 2 covers 9
                // cells, radius 1 only the hit.
                if (di * di + dj * dj >= radius * radius || col < 0 || row < 0 || col >= hm->nx || row >= hm->nz) continue;
                s_heightmap_set_terrain(hm, e->terrain_paint.get(), col, row);
            }
        e->terrain_modified = true;
        break;
    case edit_mode::object: move_object_to(e, *hit); break;
    case edit_mode::vertex: break;
    }
}

void place_boundary(s_editor* e, grid_vertex to)
{
    s_heightmap* hm = heightmap();
    if (!hm) return;
    // The first click only remembers a point; each later click adds a boundary piece from the
    // previous point to this one, and this point starts the next piece.
    if (e->boundary_point) {
        std::string path;
        // The text the script answers is looked up as an object name.
        if (call_script({"::ZVCourseEditor::CreateObjectInstance", ":objects:boundary"}, &path)) {
            s_object* obj = nullptr;
            auto* node = s_script_lookup_object(path.c_str(), &obj) ? dynamic_cast<s_sgnode*>(obj) : nullptr;
            if (!node) {
                print_warning(10, "no such object '%s'", path.c_str());
            } else {
                const point a = vertex_centre(hm, *e->boundary_point), b = vertex_centre(hm, to);
                const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
                const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
                // The piece sits at the midpoint, turned about y by atan2(dx, dz) and scaled on z
                // by a tenth of the length: from (0,0,0) to (30,0,40) gives length 50, z scale 5
                // and a turn of 36.87°.
                s_sgnode_set_position(node, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
                s_sgnode_set_euler_rotation(node, 0, float(std::atan2(dx, dz) / ZV_DEG_TO_RAD), 0);
                s_sgnode_set_scale(node, {1, 1, 0.1f * length});
            }
        }
    }
    // The point moves on even when the piece could not be made.
    e->boundary_point = to;
}

void pick_with_selection(s_editor* e, int x, int y)
{
    s_heightmap* hm = heightmap();
    // In vertex mode a hit vertex is toggled in picked_vertices: added when absent, removed when
    // present.
    if (e->settings.mode == edit_mode::vertex) {
        if (!hm) return;
        std::vector<GLuint> names = select_at(e, x, y, [e, hm] { draw_vertex_boxes(e, hm, true); });
        if (names.size() < 2) return;
        // Names are pushed column first, so the column is second to last and the row last.
        grid_vertex v{int(names[names.size() - 2]), int(names.back())};
        auto it = std::find(e->picked_vertices.begin(), e->picked_vertices.end(), v);
        if (it == e->picked_vertices.end()) e->picked_vertices.push_back(v);
        else e->picked_vertices.erase(it);
        return;
    }
    // Objects are hit along the pointer's ray by their drawable bounding volumes:
    // OpenGL selection of the objects' display lists is not reliable on
    // software renderers. The nearest volume wins.
    restore_viewport();
    update_fly_view(e, 0);
    GLdouble model[16], proj[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble near_pt[3], far_pt[3];
    if (!gluUnProject(x, y, 0, model, proj, viewport, &near_pt[0], &near_pt[1], &near_pt[2]) ||
        !gluUnProject(x, y, 1, model, proj, viewport, &far_pt[0], &far_pt[1], &far_pt[2]))
        return;
    // The ray runs from the near plane to the far plane under the pointer; its direction is left
    // unnormalised and spans the whole depth.
    const ray r{{float(near_pt[0]), float(near_pt[1]), float(near_pt[2])},
                {float(far_pt[0] - near_pt[0]), float(far_pt[1] - near_pt[1]), float(far_pt[2] - near_pt[2])}};
    std::vector<s_sgnode*> candidates;
    for (const render_data& rd : overlay_list(e)) candidates.push_back(rd.node);
    const vector light = g_game.course ? s_course_get_shadow_light_direction(g_game.course) : vector{0, -1, 0};
    // Node trees join the candidates without culling, reset and start points only while they are
    // displayed.
    for (s_sgnode* root : {e->settings.reset_point_display ? g_game.reset_points : nullptr,
                           e->settings.reset_point_display ? g_game.start_points : nullptr, g_game.ai_targets}) {
        if (!root) continue;
        std::vector<render_data> list(SGNODE_RENDER_LIST_SIZE);
        int n = s_sgnode_build_render_list_no_cull(root, list.data(), int(list.size()), light, 0);
        for (int i = 0; i < n; ++i) candidates.push_back(list[size_t(i)].node);
    }
    s_sgnode* hit = nullptr;
    float best = 0;
    for (s_sgnode* node : candidates) {
        s_bounding_volume* bv = s_sgnode_get_drawable_bv(node);
        if (!bv || !s_bounding_volume_is_defined(bv) || !s_bounding_volume_intersect_with_ray(bv, r)) continue;
        const sphere s = s_bounding_volume_get_bounding_sphere(bv);
        const vector d = subtract_points(s.centre, r.pt);
        // Distance from the ray's start to the sphere's surface, negative when the start is
        // inside: centre 10 away with radius 3 gives 7. The first of equal distances wins.
        const float distance = std::sqrt(dot_product(d, d)) - s.radius;
        if (!hit || distance < best) hit = node, best = distance;
    }
    // With no hit this unpicks.
    pick_object(e, hit);
    // The name goes to the script as one word: braces or brackets in it stay text.
    if (hit && e->input.control) call_script({"::ZVMainWin::ViewObjectInBrowser", s_object_get_name(hit)});
}

void delete_picked_object(s_editor* e)
{
    if (!e->picked_object) return;
    s_sgnode* node = e->picked_object.get();
    // The name is copied first because it is still needed for the warning after unpicking.
    std::string name = s_object_get_name(node);
    // Unpicked before deletion so the editor holds no reference; an object that may not be deleted
    // is warned about and picked again.
    unpick_object(e);
    if (s_object_can_delete(node)) {
        s_script_objdel(node);
        return;
    }
    print_warning(10, "Can't delete %s: object is in use", name.c_str());
    pick_object(e, node);
}

void leave_editor(s_editor*)
{
    // The scene is muted on the way out; init unmutes it.
    if (g_game.scene) s_sgnode_mute(g_game.scene, true);
    set_game_mode(RACE_SELECT);
}

void run_command(s_editor* e, editor_command c)
{
    switch (c) {
    case editor_command::none: break;
    case editor_command::write_elevation: s_editor_write_elevation_data(e); break;
    case editor_command::write_terrain: s_editor_write_terrain_data(e); break;
    case editor_command::reload: s_editor_reload_course(e); break;
    case editor_command::play: s_editor_start_racing(e); break;
    case editor_command::screenshot: request_screenshot(); break;
    case editor_command::unpick_vertices: e->picked_vertices.clear(); break;
    case editor_command::delete_object: delete_picked_object(e); break;
    case editor_command::toggle_reflection:
        if (e->picked_object)
            s_sgnode_set_draw_reflection(e->picked_object.get(), !s_sgnode_get_draw_reflection(e->picked_object.get()));
        break;
    case editor_command::create_player: s_editor_create_player(e); break;
    case editor_command::leave: leave_editor(e); break;
    case editor_command::toggle_console:
        e->console_shown = !e->console_shown;
        console_set_display(e->console_shown);
        break;
    // editor_key changed only the size, so the weights are rebuilt here from the setting.
    case editor_command::blur_changed: e->blur = make_blur_weights(e->settings.blur_filter_size); break;
    case editor_command::forget_boundary_point: e->boundary_point.reset(); break;
    }
}

// Pointer motion with or without a button: mouse-look and the vertex drag.
void pointer_moved(s_editor* e, int x, int y)
{
    // y is turned to count from the bottom; the deltas are taken against the last pointer
    // position.
    const int ny = getparam_y_resolution() - y;
    const int dx = x - e->pointer_x, dy = ny - e->pointer_y;
    if (e->buttons[0]) {
        // Rightward motion lowers azimuth, and elevation stays within ±90.
        e->azimuth -= float(dx);
        e->elevation = std::clamp(e->elevation + float(dy), -90.0f, 90.0f);
    }
    // A middle-button drag in vertex mode moves each picked vertex's brush by dy, positive when
    // the pointer moves up. Overlapping brushes add, since all changes are applied.
    if (e->buttons[1] && e->settings.mode == edit_mode::vertex && dy != 0)
        if (s_heightmap* hm = heightmap()) {
            const edit_grid g = grid_of(hm);
            std::vector<vertex_change> all;
            for (const grid_vertex& v : e->picked_vertices) {
                std::vector<vertex_change> c =
                    brush_move(g, v, e->settings.vertex_edit_area, float(dy), e->settings.flat_modification_space);
                all.insert(all.end(), c.begin(), c.end());
            }
            apply_changes(hm, all);
            // The flag is set only when some change was made and is never cleared here.
            e->elevation_modified = e->elevation_modified || !all.empty();
        }
    e->pointer_x = x, e->pointer_y = ny;
}

} // namespace

vector editor_view_rotate(float azimuth, float elevation, vector v)
{
    matrix ry, rx, r;
    // Combines a rotation by −azimuth about y with one by −elevation about x and applies it to v.
    make_rotation_matrix(ry, -azimuth, 'y');
    make_rotation_matrix(rx, -elevation, 'x');
    multiply_matrices(r, ry, rx);
    return transform_vector(r, v);
}

bool s_editor_camera(point* eye, vector* direction)
{
    // False outside editor mode or while no editor is active; the direction comes back normalised.
    if (!g_active || g_game.mode != EDITOR) return false;
    *eye = g_active->view.view_pos;
    *direction = g_active->view.view_dir;
    normalize_vector(direction);
    return true;
}

void s_editor::init()
{
    g_active = this;
    if (g_game.scene) s_sgnode_mute(g_game.scene, false);
    // Returning from a race reloads the course before the script interface is activated; only then
    // is the earlier camera kept instead of being moved to the start.
    if (g_game.prev_mode == RACING && g_game.course) load_course_again(this);
    call_script({"ZVMainWin::ActivateCourseEditor"});
    if (g_game.prev_mode != RACING) camera_at_start(this);
    input = editor_input{};
    for (bool& b : buttons) b = false;
    boundary_point.reset();
    picked_vertices.clear();
    unpick_object(this);
    console_shown = false;
    console_set_display(false);
    // Input, buttons, picks, console and modified flags all start clear for each editing period.
    elevation_modified = terrain_modified = stroke_modified = false;
    restore_terrain_paint(this);
    if (s_heightmap* hm = heightmap()) {
        // Quadtree recomputation is delayed for the whole period, and the error is computed once
        // at the start.
        s_heightmap_set_quadtree_delay_recompute(true);
        s_heightmap_force_quadtree_error_computation(hm);
    }
    play_music(nullptr);
}

void s_editor::term()
{
    // The paint is kept by name for the next init; the quadtree delay set by init is lifted.
    picked_vertices.clear();
    save_terrain_paint(this);
    s_heightmap_set_quadtree_delay_recompute(false);
    unpick_object(this);
    remove_editor_player(this);
    console_set_display(false);
    g_active = nullptr;
}

void s_editor::loop(float dt)
{
    // While a reload runs, the frame only draws the loading screen.
    if (reloading) {
        loading_draw(dt);
        return;
    }
    check_gl_error();
    update_audio();
    // The brush runs before the frame's clear because its colour pick draws into the back buffer.
    apply_held_brush(this, dt);

    new_frame_for_fps_calc();
    benchmark_new_frame();
    clear_rendering_context();
    restore_viewport();
    update_fly_view(this, dt);
    if (g_game.scene) s_sgnode_update(g_game.scene);
    if (editor_player) {
        s_player_update_sgnode(editor_player);
        s_player_update_anim(editor_player);
    }
    // Indexed by draw_style in its order: the texture style uses the textured view, like polygons.
    static constexpr int k_view_types[] = {TERRAIN_TEXTURED, TERRAIN_WIREFRAME, TERRAIN_TEXTURED_WIREFRAME,
                                           TERRAIN_CONTOURS, TERRAIN_TEXTURED};
    s_player* racers[1] = {editor_player};
    // The editor player, when there is one, is the only racer drawn.
    draw_scene(racers, editor_player ? 1 : 0, k_view_types[int(settings.style)]);
    draw_debug_overlays(this, heightmap());
    move_picked_object(this, dt);

    draw_interface(this);
    console_draw();
    restore_viewport();
    winsys_swap_buffers();
    g_game.game_time += dt;
    g_game.animation_time += dt;
    adjust_settings_for_desired_fps(dt);
}

void s_editor::key_cb(int key, bool special, bool release, int, int)
{
    // While the console is shown, F10 hides it and Escape leaves, both on press only; every other
    // key goes to the console.
    if (console_shown) {
        if (special && key == editor_keycode::f10) {
            if (!release) run_command(this, editor_command::toggle_console);
        } else if (!special && key == editor_keycode::escape) {
            if (!release) leave_editor(this);
        } else {
            console_key_cb(key, special, release);
        }
        return;
    }
    // Otherwise editor_key changes settings and input and answers a command.
    run_command(this, editor_key(settings, input, key, special, release));
}

void s_editor::mouse_cb(int button, int state, int x, int y)
{
    // State 1 is a press. Buttons 1 to 3 are kept at indices 0 to 2: left for looking, middle for
    // adjusting, right for picking.
    const bool press = state == 1;
    const int ny = getparam_y_resolution() - y;
    pointer_x = x, pointer_y = ny;
    if (button < 1 || button > 3) return;
    buttons[button - 1] = press;
    const edit_mode mode = settings.mode;
    if (button == 3 && press && (mode == edit_mode::object || mode == edit_mode::vertex)) pick_with_selection(this, x, ny);
    if (button == 2 && press && mode == edit_mode::object && input.boundary_drawing)
        if (std::optional<grid_vertex> v = colour_pick(this, x, ny)) place_boundary(this, *v);
    const bool height_mode =
        mode == edit_mode::vertex || mode == edit_mode::paint_height || mode == edit_mode::smooth_height;
    // In the height modes with auto adjustment, a press saves item heights through the script and
    // a release restores them, around each stroke.
    if ((button == 2 || button == 3) && height_mode && settings.auto_adjust_item_heights)
        call_script(press ? std::vector<std::string>{"::ZVSaveHeights::Save", ":scene"}
                          : std::vector<std::string>{"::ZVSaveHeights::Restore"});
    // Outside object mode a press marks the stroke; its release recomputes the quadtree error once
    // when auto_recompute_error is on and a stroke was marked.
    if ((button == 2 || button == 3) && mode != edit_mode::object) {
        if (press) stroke_modified = true;
        else if (settings.auto_recompute_error && stroke_modified) {
            if (s_heightmap* hm = heightmap()) s_heightmap_force_quadtree_error_computation(hm);
            stroke_modified = false;
        }
    }
}

void s_editor::motion_cb(int x, int y) { pointer_moved(this, x, y); }
void s_editor::passive_motion_cb(int x, int y) { pointer_moved(this, x, y); }

bool s_editor_set_blur_filter_size(s_editor* e, int size)
{
    // Accepts 1 to 20 inclusive; a rejected size leaves the settings and weights unchanged.
    if (size < k_blur_min || size > k_blur_max) {
        s_script_set_error_msg("invalid blur filter size; must be between %d and %d (inclusive)", k_blur_min, k_blur_max);
        return false;
    }
    e->settings.blur_filter_size = size;
    e->blur = make_blur_weights(size);
    return true;
}

bool s_editor_write_elevation_data(s_editor* e)
{
    // False without a heightmap; an unchanged bitmap answers true.
    s_heightmap* hm = heightmap();
    return hm && write_if_modified(e->elevation_modified, hm->elevation_file, "elevation", "the edited heights",
                                   [hm] { return s_heightmap_write_heightmap(hm); });
}

bool s_editor_write_terrain_data(s_editor* e)
{
    s_heightmap* hm = heightmap();
    return hm && write_if_modified(e->terrain_modified, hm->terrain_file, "terrain", "the painted terrain",
                                   [hm] { return s_heightmap_write_terrain_data(hm); });
}

void s_editor_reload_course(s_editor* e)
{
    // Needs a course and a course name. The player, the picks and the paint reference go before
    // the load, so nothing from the old course stays held.
    if (!g_game.course || g_game.current_race.course.empty()) return;
    remove_editor_player(e);
    save_terrain_paint(e);
    unpick_object(e);
    e->picked_vertices.clear();
    load_course_again(e);
    // The files now define the course, so the modified flags are cleared; the error is recomputed
    // and the paint found again by name.
    e->elevation_modified = e->terrain_modified = false;
    if (s_heightmap* hm = heightmap()) s_heightmap_force_quadtree_error_computation(hm);
    restore_terrain_paint(e);
}

void s_editor_start_racing(s_editor* e)
{
    // Needs a local player.
    s_player* p = g_game.local_player;
    if (!p) {
        tell(10, "No player to race with");
        return;
    }
    // Unsaved edits would be lost when the editor reloads the course after the race.
    if (!s_editor_write_elevation_data(e) || !s_editor_write_terrain_data(e)) return;
    call_script({"::ZVCourseEditor::SaveObjectFile"});
    const point eye = e->view.view_pos;
    // The player starts still on the ground under the camera, with orientation, view, herring and
    // score reset.
    p->position = {eye.x, terrain_height(eye.x, eye.z), eye.z};
    p->velocity = {0, 0, 0};
    p->orientation_initialised = false;
    p->view.view_initialised = false;
    p->herring = 0;
    p->score = 0;
    s_player_set_racing(p);
    g_game.game_time = 0;
    g_game.recording = g_game.spectator = g_game.race_aborted = false;
    set_game_mode(RACING);
}

void s_editor_create_player(s_editor* e)
{
    // At most one editor player, and only with a players container.
    if (e->editor_player || !g_game.players) return;
    auto* p = dynamic_cast<s_player*>(s_script_objnew(g_game.players, "editor_player", s_player_get_class()));
    if (!p) {
        tell(10, std::string("Could not create the editor player: ") + s_script_get_error_msg());
        return;
    }
    // The editor keeps this reference until remove_editor_player drops it.
    s_object_incr_ref_count(p);
    e->editor_player = p;
    s_player_load_character(p, g_game.character_name);
    s_course* course = g_game.course;
    const point2d start = course ? s_course_get_start_pt(course) : point2d{0, 0};
    // Placed on the ground at the course's start point, or at the origin without a course.
    p->position = {start.x, terrain_height(start.x, start.y), start.y};
    p->orientation_initialised = false;
}

s_class* s_editor_get_class() { return g_class; }

void s_editor_register_class()
{
    using E = s_editor;
    // Builds a getter and setter over one boolean member pointer, so each boolean setting is
    // registered by a single call.
    auto flag = [](bool editor_settings::*field) {
        return std::pair{std::function<bool(E&)>([field](E& e) { return e.settings.*field; }),
                         std::function<bool(E&, const bool&)>([field](E& e, const bool& v) {
                             e.settings.*field = v;
                             return true;
                         })};
    };
    auto boolean = [&flag](s_class_def<E>& def, const char* name, const char* desc, bool editor_settings::*field) {
        auto [get, set] = flag(field);
        def.property<s_type::boolean>(name, desc, s_access::rw, get, set);
    };
    s_class_def<E> def("s_editor", "Course editor control", s_mode_get_class());
    boolean(def, "draw_bounding_volumes", "Draw bounding volumes", &editor_settings::draw_bounding_volumes);
    boolean(def, "help_display", "Display editor help", &editor_settings::help_display);
    // The setter takes any integer.
    def.property<s_type::integer>(
        "velocity_multiplier", "Velocity multiplier", s_access::rw, [](E& e) { return e.settings.velocity_multiplier; },
        [](E& e, const int& v) {
            e.settings.velocity_multiplier = v;
            return true;
        });
    boolean(def, "follow_terrain", "Follow terrain", &editor_settings::follow_terrain);
    boolean(def, "vertex_display", "Vertex display", &editor_settings::vertex_display);
    def.property<s_type::integer>(
        "vertex_display_area", "Vertex display area", s_access::rw, [](E& e) { return e.settings.vertex_display_area; },
        [](E& e, const int& v) {
            // A value of 0 or less is ignored, yet the setter still reports success.
            if (v > 0) e.settings.vertex_display_area = v;
            return true;
        });
    def.property<s_type::integer>(
        "vertex_edit_area", "Vertex edit area", s_access::rw, [](E& e) { return e.settings.vertex_edit_area; },
        [](E& e, const int& v) {
            // Values outside 1 to 20 are ignored, yet the setter still reports success.
            if (v >= k_edit_area_min && v <= k_edit_area_max) e.settings.vertex_edit_area = v;
            return true;
        });
    boolean(def, "flat_modification_space", "Do not take into account course slope when editting",
            &editor_settings::flat_modification_space);
    // Write-only; the range check and error message come from s_editor_set_blur_filter_size.
    def.property<s_type::integer>("blur_filter_size", "The radius of the gaussian blur filter", s_access::w, nullptr,
                                  [](E& e, const int& v) { return s_editor_set_blur_filter_size(&e, v); });
    def.property<s_type::string>(
        "edit_mode",
        "editing mode; must be one of 'Object', 'Vertex', 'Paint Height', 'Smooth Height', 'Paint Texture'",
        s_access::rw, [](E& e) { return std::string(edit_mode_name(e.settings.mode)); },
        [](E& e, const std::string& v) {
            // The name lookup ignores case; an unknown name fails with a script error and keeps
            // the mode.
            std::optional<edit_mode> m = edit_mode_from_name(v);
            if (!m) {
                s_script_set_error_msg("no such editing mode '%s'", v.c_str());
                return false;
            }
            e.settings.mode = *m;
            return true;
        });
    def.property<s_type::string>(
        "draw_style", "draw style; must be one of 'Polygons', 'Wireframe', 'Both', 'Contour', or 'Texture'",
        s_access::rw, [](E& e) { return std::string(draw_style_name(e.settings.style)); },
        [](E& e, const std::string& v) {
            std::optional<draw_style> s = draw_style_from_name(v);
            if (!s) {
                s_script_set_error_msg("no such draw style '%s'", v.c_str());
                return false;
            }
            e.settings.style = *s;
            return true;
        });
    def.property<s_type::object>("terrain_paint", "Terrain type used while painting terrain", s_access::w, nullptr,
                                 [](E& e, s_object* const& v) {
                                     // Only an s_terrain is accepted as paint.
                                     auto* t = dynamic_cast<s_terrain*>(v);
                                     if (!t) {
                                         s_script_set_error_msg("'%s' is not an instance of s_terrain",
                                                                s_object_get_name(v));
                                         return false;
                                     }
                                     e.terrain_paint = s_ref<s_terrain>(t);
                                     return true;
                                 });
    def.property<s_type::string>("current_course", "Current course directory", s_access::r,
                                 [](E&) { return g_game.current_race.course; }, nullptr);
    boolean(def, "auto_adjust_item_heights",
            "If true, then automatically adjust item heights when elevation data is modified",
            &editor_settings::auto_adjust_item_heights);
    boolean(def, "auto_recompute_error",
            "If true, then the quadtree error is automatically recomputed after each painting operation",
            &editor_settings::auto_recompute_error);
    boolean(def, "reset_point_display", "Reset point display", &editor_settings::reset_point_display);
    boolean(def, "draw_animation_nodes", "Draw animation nodes", &editor_settings::draw_animation_nodes);
    def.property<s_type::object>(
        "picked_object", "currently picked object", s_access::rw,
        [](E& e) -> s_object* { return e.picked_object.get(); },
        [](E& e, s_object* const& v) {
            // Setting the pick needs the editor mode and an s_sgnode; the pick goes through
            // pick_object, so the old node is unpicked.
            if (g_game.mode != EDITOR) {
                s_script_set_error_msg("the picked object can only be set in the editor");
                return false;
            }
            auto* node = dynamic_cast<s_sgnode*>(v);
            if (!node) {
                s_script_set_error_msg("'%s' is not an instance of s_sgnode", s_object_get_name(v));
                return false;
            }
            pick_object(&e, node);
            return true;
        });
    boolean(def, "draw_collidables", "If true then collidable objects will be drawn", &editor_settings::draw_collidables);
    def.method("write_elevation_data", "Writes the course elevation data to elev.png", "", {},
               [](E& e, s_cmd&) {
                   // Failures, including the missing-heightmap case, become a script error.
                   if (s_editor_write_elevation_data(&e)) return true;
                   s_script_set_error_msg("could not write the elevation data");
                   return false;
               })
        .method("write_terrain_data", "Writes the course terrain data to terrain.png", "", {},
                [](E& e, s_cmd&) {
                    if (s_editor_write_terrain_data(&e)) return true;
                    s_script_set_error_msg("could not write the terrain data");
                    return false;
                })
        .method("reload_course", "Reloads the current course", "", {},
                [](E& e, s_cmd&) {
                    s_editor_reload_course(&e);
                    return true;
                })
        .method("play", "Start racing", "", {}, [](E& e, s_cmd&) {
            s_editor_start_racing(&e);
            return true;
        });
    // The registered class is kept for s_editor_get_class.
    g_class = def.register_class();
}
