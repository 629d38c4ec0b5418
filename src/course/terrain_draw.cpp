// Terrain drawing on the heightmap side: the quadtree's life on the heightmap,
// the triangle index buffers, their alpha operations and the drawing passes
// (textured per terrain with envmaps and transition masks, exact blend, flat).
#include "core/debug.h"
#include "core/error_util.h"
#include "platform/fps.h"
#include "course/quadtree.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "config/game_config.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "core/string_util.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>

namespace {

// vertex_colour and the colour array pointer in s_heightmap_draw both use this offset. The normals
// sit at byte 12, between the position and the colour.
constexpr size_t k_colour_offset = 24;  // RGBA bytes after position and normal

// A null terrain counts as number −1, which is below the number of every terrain course_terrains
// accepts.
int number_of(const s_terrain* t) { return t ? s_terrain_get_number(t) : -1; }

// Indices past the end of the terrain bitmap also give −1, so they behave like cells with no
// terrain.
int terrain_number_at(const s_heightmap* hm, std::uint32_t index)
{
    return index < hm->terrain_types.size() ? number_of(hm->terrain_types[index]) : -1;
}

// Collects the children of the script object ":terrains" that are s_terrain with a non-negative
// number, in container order. The list is empty if the lookup fails or the object is not a
// container. render_textured draws the terrains in this order, and s_heightmap_init_quadtree
// passes the list's size as the type count.
std::vector<s_terrain*> course_terrains()
{
    std::vector<s_terrain*> out;
    s_object* obj = nullptr;
    if (!s_script_lookup_object(":terrains", &obj) || !obj || !obj->as_container()) return out;
    for (s_object* child : s_container_get_children(obj->as_container()))
        if (auto* t = dynamic_cast<s_terrain*>(child); t && t->number >= 0) out.push_back(t);
    return out;
}

// Binds obj when it is an s_texture and reports whether it did.
bool bind_object_texture(s_object* obj)
{
    auto* tex = dynamic_cast<s_texture*>(obj);
    if (!tex) {
        // Whatever was bound before (the sky, another terrain) must not show here.
        glBindTexture(GL_TEXTURE_2D, 0);
        return false;
    }
    s_texture_bind(tex);
    return true;
}

// Returns null when the four colour bytes would run past the vertex array. Example: with stride
// 28, index 10 needs bytes 304–307, so the array must hold at least 308 bytes.
std::uint8_t* vertex_colour(s_heightmap* hm, std::uint32_t index)
{
    size_t at = size_t(index) * size_t(hm->vertex_stride) + k_colour_offset;
    return at + 4 <= hm->vertex_array.size() ? hm->vertex_array.data() + at : nullptr;
}

// Vertices whose colour is out of range are skipped.
void set_vertex_alpha(s_heightmap* hm, std::uint32_t index, std::uint8_t alpha)
{
    if (std::uint8_t* c = vertex_colour(hm, index)) c[3] = alpha;
}

// Feeds emitted triangles into the heightmap's buffers.
class heightmap_sink : public quad_triangle_sink {
public:
    explicit heightmap_sink(s_heightmap* hm) : hm_(hm) {}
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool blended) override
    {
        s_heightmap_add_triangle(hm_, a, b, c, blended);
    }

private:
    s_heightmap* hm_;
};

// The buffer of a blended triangle drawn with transition masks: the mask that
// fades the current terrain away from its pivot vertex; 7 for immediate mode.
int transition_buffer(const s_heightmap* hm, const std::uint32_t v[3])
{
    // Counts the vertices whose terrain number is at or above the current terrain's. If exactly
    // one qualifies, it is the pivot and base is 0. If exactly two qualify, the remaining low
    // vertex is the pivot and base is 2. Zero or three leave no pivot, so the triangle goes to
    // buffer 7.
    int cur = number_of(hm->current_terrain);
    int at_least = 0;
    for (int k = 0; k < 3; ++k) at_least += terrain_number_at(hm, v[k]) >= cur;
    int pivot = -1, base = 0;
    for (int k = 0; k < 3; ++k) {
        bool high = terrain_number_at(hm, v[k]) >= cur;
        if (at_least == 1 && high) pivot = k, base = 0;
        if (at_least == 2 && !high) pivot = k, base = 2;
    }
    if (pivot < 0) return 7;
    // Indices are row-major: the column is index % nx and the row is index / nx. A triangle
    // reaching more than one cell from the pivot in either direction also falls back to buffer 7.
    int nx = hm->nx;
    int px = int(v[pivot] % std::uint32_t(nx)), pz = int(v[pivot] / std::uint32_t(nx));
    for (int k = 0; k < 3; ++k) {
        int x = int(v[k] % std::uint32_t(nx)), z = int(v[k] / std::uint32_t(nx));
        if (std::abs(x - px) > 1 || std::abs(z - pz) > 1) return 7;
    }
    // The pivot's parity chooses the mask buffer. Examples with base 0: pivot (3, 4) has an odd
    // sum → 2; (3, 5) has both coordinates odd → 1; (2, 4) has both even → 5. With base 2 the same
    // pivots give 4, 3 and 6. Buffers 5 and 6 are drawn with the mask shifted by half a repeat.
    if ((px + pz) % 2 == 1) return base + 2;
    if (px % 2 == 1 && pz % 2 == 1) return base + 1;
    return base == 0 ? 5 : 6;
}

// Empty buffers are skipped. Indices refer to the client arrays that s_heightmap_draw points at
// the vertex array.
void draw_buffer(const std::vector<std::uint32_t>& buf)
{
    if (!buf.empty()) glDrawElements(GL_TRIANGLES, GLsizei(buf.size()), GL_UNSIGNED_INT, buf.data());
}

void draw_immediate_buffer(s_heightmap* hm, const std::vector<std::uint32_t>& buf)
{
    // Draws vertex by vertex, reading the position from the first three floats and the normal from
    // the next three. A vertex of a lower-numbered terrain gets alpha 0 and every other vertex
    // gets base_alpha, so the current terrain fades toward its lower neighbours without any mask.
    if (buf.empty()) return;
    int cur = number_of(hm->current_terrain);
    const std::uint8_t* base = hm->vertex_array.data();
    glBegin(GL_TRIANGLES);
    for (std::uint32_t idx : buf) {
        const float* f = reinterpret_cast<const float*>(base + size_t(idx) * size_t(hm->vertex_stride));
        glColor4ub(255, 255, 255, terrain_number_at(hm, idx) < cur ? 0 : hm->base_alpha);
        glNormal3fv(f + 3);
        glVertex3fv(f);
    }
    glEnd();
}

// Unit 1's mask coordinates: one mask repeat per two grid cells.
void set_mask_planes(const s_heightmap* hm, float offset)
{
    // The S coordinate grows by one repeat every two columns. Example: 257 columns over width 512
    // gives s[0] = 256/1024 = 0.25, so x = 4 (two cells) reaches s = 1. T uses 1 − nz because rows
    // run toward −z. An offset of 0.5 shifts the mask by one cell.
    GLfloat s[4] = {float(hm->nx - 1) / (2 * hm->width), 0, 0, offset};
    GLfloat t[4] = {0, 0, float(1 - hm->nz) / (2 * hm->length), offset};
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
}

void draw_transition_buffers(s_heightmap* hm, const std::array<s_object*, 4>& masks)
{
    // Masks go on unit 1, whose alpha the unit-1 combiner from s_heightmap_prep_triangles
    // multiplies in. Buffers 1–4 take masks 0–3 unshifted, and buffers 5 and 6 reuse masks 0 and 2
    // shifted by half a repeat. Unit 0 is made active again at the end so later binds go to the
    // terrain texture.
    tglActiveTexture(GL_TEXTURE1_ARB);
    tglEnable(GL_TEXTURE_2D);
    set_mask_planes(hm, 0);
    for (int k = 1; k <= 4; ++k) {
        bind_object_texture(masks[size_t(k - 1)]);
        draw_buffer(hm->index_buffers[size_t(k)]);
    }
    set_mask_planes(hm, 0.5f);
    bind_object_texture(masks[0]);
    draw_buffer(hm->index_buffers[5]);
    bind_object_texture(masks[2]);
    draw_buffer(hm->index_buffers[6]);
    tglDisable(GL_TEXTURE_2D);
    tglActiveTexture(GL_TEXTURE0_ARB);
}

// The reflection stencil path applies only when the setting is on and the stencil buffer is
// hardware-accelerated.
bool reflections_drawn() { return getparam_draw_reflections() && have_hw_accel_stencil_buffer(); }

void draw_over_reflections(s_heightmap* hm)
{
    if (!reflections_drawn()) return;
    // Redraws the current triangles over the mirrored pixels with swapped blend factors, so the
    // terrain is weighted by 1 − alpha and the reflection beneath it by alpha.
    tglBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    // In the shadowed pass the mirrored pixels carry shadow counts above 128.
    bool shadowed = gl_shadowed_only();
    if (shadowed) tglStencilFunc(GL_LESS, 128, ~0u);
    else tglStencilFunc(GL_EQUAL, 128, ~0u);
    s_heightmap_draw_triangles(hm);
    // Afterwards the stencil test gets fixed values, not the ones the caller saved. Unshadowed it
    // passes only stencil 0; shadowed it passes where the low seven bits are non-zero. Blending
    // returns to the usual src-alpha form.
    if (shadowed) tglStencilFunc(GL_NOTEQUAL, 0, 0x7f);
    else tglStencilFunc(GL_EQUAL, 0, ~0u);
    tglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void draw_envmap_tris(s_heightmap* hm, s_object* envmap)
{
    // Sphere-mapped coordinates serve only this pass; object-linear generation is restored
    // afterwards. The alpha comes from whatever the caller set beforehand.
    tglTexGenMode(GL_S, GL_SPHERE_MAP);
    tglTexGenMode(GL_T, GL_SPHERE_MAP);
    bind_object_texture(envmap);
    s_heightmap_draw_triangles(hm);
    tglTexGenMode(GL_S, GL_OBJECT_LINEAR);
    tglTexGenMode(GL_T, GL_OBJECT_LINEAR);
}

// The reflection vectors come out in eye space; the camera-to-world rotation
// (the transposed rotation of the current view matrix) turns them to the world.
void draw_cubemap_tris(s_heightmap* hm, s_object* cubemap)
{
    GLfloat mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // Column-major transpose of the modelview's upper-left 3×3, so rot's columns are mv's rows. It
    // is pushed on the texture stack and popped afterwards, leaving the texture matrix as it was.
    GLfloat rot[16] = {mv[0], mv[4], mv[8], 0, mv[1], mv[5], mv[9], 0, mv[2], mv[6], mv[10], 0, 0, 0, 0, 1};
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(rot);
    glMatrixMode(GL_MODELVIEW);
    gl_set previous = get_gl_options_mode();
    // lit_twin chooses the cube-map option set that matches whether the previous set was
    // terrain_lit. The previous set is restored after drawing.
    set_gl_options(lit_twin(gl_set::terrain_cube_envmap, previous == gl_set::terrain_lit));
    bind_object_texture(cubemap);
    s_heightmap_draw_triangles(hm);
    set_gl_options(previous);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void draw_terrain_passes(s_heightmap* hm, s_terrain* t)
{
    bool envmap_on = getparam_terrain_envmap();
    bool has_env = t->envmap_texture.get() != nullptr;
    bool has_cube = t->cubemap_texture.get() != nullptr;
    s_heightmap_prep_triangles(hm);
    // When the stencil holds reflections and this terrain has a sphere envmap, the opaque base
    // pass is kept to stencil 0 so it leaves the mirrored pixels for draw_over_reflections.
    // render_textured restores the saved stencil function after each terrain.
    if (reflections_drawn() && has_env && envmap_on && !gl_shadowed_only()) tglStencilFunc(GL_EQUAL, 0, ~0u);
    bind_object_texture(t->terrain_texture.get());
    s_heightmap_draw_triangles(hm);
    if (!envmap_on) return;
    // A cube map is preferred when the extension exists; otherwise the sphere envmap is used.
    // envmap_alpha is clamped to a byte, so 300 becomes 255 and −5 becomes 0.
    if (has_cube && have_texture_cube_map_ext()) {
        s_heightmap_set_base_alpha(hm, std::uint8_t(std::clamp(t->envmap_alpha, 0, 255)));
        draw_over_reflections(hm);
        draw_cubemap_tris(hm, t->cubemap_texture.get());
    } else if (has_env) {
        s_heightmap_set_base_alpha(hm, std::uint8_t(std::clamp(t->envmap_alpha, 0, 255)));
        draw_over_reflections(hm);
        draw_envmap_tris(hm, t->envmap_texture.get());
    }
}

// Triangles where three terrains meet, drawn exactly: black first, then each
// terrain added with its own weight.
void draw_exact_blend(course_quadtree* tree, s_heightmap* hm, const std::vector<s_terrain*>& terrains, bool fog_was_on)
{
    // Emits terrain −1 with blending and no current terrain. The triangles are first drawn opaque
    // black with fog off. Fog, if it was on, returns for the additive passes.
    s_heightmap_flush_triangles(hm);
    s_heightmap_set_current_terrain(hm, nullptr);
    heightmap_sink sink(hm);
    course_quadtree_emit(tree, -1, true, sink);
    if (!hm->have_triangles) return;
    tglDisable(GL_FOG);
    s_heightmap_prep_triangles(hm);
    const std::uint8_t black[4] = {0, 0, 0, 255};
    s_heightmap_set_uniform_triangle_colour(hm, black);
    s_heightmap_use_uniform_triangle_colour(hm);
    s_heightmap_draw_triangles(hm);
    s_heightmap_restore_normal_triangle_colours(hm);
    if (fog_was_on) tglEnable(GL_FOG);
    // Additive passes: each terrain adds its texture with alpha 255 on its own vertices and 0 on
    // the rest. Example: a triangle with one vertex each of A, B and C gets alphas (255,0,0),
    // (0,255,0) and (0,0,255) across the three passes, and the interpolated weights sum to one at
    // every pixel.
    tglBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (s_terrain* t : terrains) {
        s_heightmap_set_current_terrain(hm, t);
        bind_object_texture(t->terrain_texture.get());
        s_heightmap_set_alphas_for_special_blend(hm, 255);
        s_heightmap_draw_triangles(hm);
    }
    if (getparam_terrain_envmap()) {
        // The envmap passes blend normally, each at its terrain's clamped envmap_alpha and only on
        // that terrain's vertices.
        tglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (s_terrain* t : terrains) {
            if (!t->envmap_texture.get()) continue;
            s_heightmap_set_current_terrain(hm, t);
            s_heightmap_set_alphas_for_special_blend(hm, std::uint8_t(std::clamp(t->envmap_alpha, 0, 255)));
            draw_envmap_tris(hm, t->envmap_texture.get());
        }
    }
    tglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void render_textured(course_quadtree* tree, s_heightmap* hm)
{
    // The stencil function is saved because draw_terrain_passes changes it, and it is restored
    // after each terrain. The fog state is saved for the exact blend.
    bool fog_on = tglIsEnabled(GL_FOG);
    GLenum func;
    GLint ref;
    GLuint mask;
    tglGetStencilFunc(&func, &ref, &mask);
    bool blending = getparam_terrain_blending();
    std::vector<s_terrain*> terrains = course_terrains();
    heightmap_sink sink(hm);
    for (s_terrain* t : terrains) {
        s_heightmap_flush_triangles(hm);
        s_heightmap_set_current_terrain(hm, t);
        // For each terrain the buffers are cleared and that terrain's triangles are emitted;
        // terrains with no triangles are skipped.
        course_quadtree_emit(tree, t->number, blending, sink);
        if (!hm->have_triangles) continue;
        draw_terrain_passes(hm, t);
        tglStencilFunc(func, ref, mask);
    }
    // The exact blend runs only with per-vertex colours, blending on and perfect blending enabled.
    if (!hm->textured_transitions && blending && getparam_perfect_terrain_blending())
        draw_exact_blend(tree, hm, terrains, fog_on);
}

void render_flat(course_quadtree* tree, s_heightmap* hm)
{
    // Every triangle is drawn in the stored uniform colour, with no current terrain, so no alphas
    // or transitions apply.
    s_heightmap_flush_triangles(hm);
    s_heightmap_set_current_terrain(hm, nullptr);
    heightmap_sink sink(hm);
    course_quadtree_emit_flat(tree, sink);
    if (!hm->have_triangles) return;
    s_heightmap_prep_triangles(hm);
    s_heightmap_use_uniform_triangle_colour(hm);
    s_heightmap_draw_triangles(hm);
    s_heightmap_restore_normal_triangle_colours(hm);
}

} // namespace

// ---- Quadtree life ----

bool s_heightmap_check_terrain_numbers(const s_heightmap* hm, std::string* message)
{
    // Null entries pass. The first non-null terrain with a number outside 0 to
    // COURSE_QUADTREE_MAX_TERRAINS − 1 fails and fills in message if one is given.
    for (const s_terrain* t : hm->terrain_types) {
        int n = number_of(t);
        if (t && (n < 0 || n >= COURSE_QUADTREE_MAX_TERRAINS)) {
            if (message)
                *message = zv_asprintf("a terrain in the terrain bitmap has no number below %d "
                                       "(at most %d terrain types can be drawn)",
                                       COURSE_QUADTREE_MAX_TERRAINS, COURSE_QUADTREE_MAX_TERRAINS);
            return false;
        }
    }
    return true;
}

void s_heightmap_init_quadtree(s_heightmap* hm, bool build, point start)
{
    // Drops the old tree and clears the warning flag so s_heightmap_draw reports any new reason
    // once.
    hm->quadtree.reset();
    hm->no_quadtree_reported = false;
    hm->no_quadtree_reason.clear();
    // The grid needs at least 2 × 2 vertices because spacing divides by nx − 1 and nz − 1. Both
    // bitmaps must match the vertex count exactly; the first failing check supplies the reason.
    size_t cells = hm->nx >= 2 && hm->nz >= 2 ? size_t(hm->nx) * size_t(hm->nz) : 0;
    if (cells == 0 || hm->elevations.size() != cells) hm->no_quadtree_reason = "the course has no elevation bitmap";
    else if (hm->terrain_types.size() != cells) hm->no_quadtree_reason = "the course has no terrain bitmap";
    else if (std::string why; !s_heightmap_check_terrain_numbers(hm, &why)) hm->no_quadtree_reason = why;
    if (!hm->no_quadtree_reason.empty()) return;
    std::vector<int> numbers(cells);
    for (size_t k = 0; k < cells; ++k) numbers[k] = number_of(hm->terrain_types[k]);
    int types = int(course_terrains().size());
    // The row spacing is negative so rows run toward −z. Example: 257 columns over width 512 gives
    // 2 units per column.
    hm->quadtree = course_quadtree_init(hm->elevations, numbers, types, hm->nx, hm->nz,
                                        double(hm->width) / (hm->nx - 1), -double(hm->length) / (hm->nz - 1),
                                        start, getparam_course_detail_level(), build);
}

void s_heightmap_reset_quadtree(s_heightmap* hm) { course_quadtree_reset(hm->quadtree); }

void s_heightmap_update_quadtree(s_heightmap* hm, point eye)
{
    course_quadtree_update(hm->quadtree.get(), eye.x, eye.y, eye.z, getparam_course_detail_level());
}

void s_heightmap_set_quadtree_delay_recompute(bool on) { course_quadtree_set_delay_recompute(on); }

void s_heightmap_force_quadtree_error_computation(s_heightmap* hm)
{
    course_quadtree_force_recompute_error(hm->quadtree.get());
}

int s_heightmap_draw(s_heightmap* hm, int style)
{
    // The warning appears once per initialisation and the function returns 0.
    if (!hm->quadtree || hm->vertex_array.empty()) {
        if (!hm->no_quadtree_reported) {
            const char* why = hm->no_quadtree_reason.empty() ? "the course is not loaded" : hm->no_quadtree_reason.c_str();
            print_warning(10, "No terrain drawn: %s", why);
            hm->no_quadtree_reported = true;
        }
        return 0;
    }
    const std::uint8_t* data = hm->vertex_array.data();
    // Positions start at byte 0 and normals at byte 12. The colour array is enabled only without
    // textured transitions, where per-vertex alphas drive the blending; otherwise the colour comes
    // from glColor. All three arrays are disabled after rendering.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, hm->vertex_stride, data);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, hm->vertex_stride, data + 12);
    if (!hm->textured_transitions) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, hm->vertex_stride, data + k_colour_offset);
    }
    course_quadtree_render(hm->quadtree.get(), hm, style);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    int drawn = 0;
    // The count comes from the buffers as the last emit left them.
    for (const auto& b : hm->index_buffers) drawn += int(b.size() / 3);
    return drawn;
}

namespace {
class any_triangle_sink : public quad_triangle_sink {
public:
    // Records only whether anything was emitted.
    void add_triangle(std::uint32_t, std::uint32_t, std::uint32_t, bool) override { any = true; }
    bool any = false;
};
} // namespace

bool s_heightmap_view_can_show_reflections(s_heightmap* hm)
{
    // Without a tree the answer is true. A terrain whose texture is missing or not opaque, or an
    // envmapped terrain with triangles, also gives true at once.
    if (!hm->quadtree) return true;
    // Without environment maps the terrain's opaque base pass covers every mirrored pixel.
    if (!getparam_terrain_envmap()) return false;
    bool blending = getparam_terrain_blending();
    bool any_mapped = false;
    for (s_terrain* t : course_terrains()) {
        auto* texture = dynamic_cast<s_texture*>(t->terrain_texture.get());
        if (!texture || !texture->opaque) return true;
        if (!t->envmap_texture.get() && !t->cubemap_texture.get()) continue;
        any_mapped = true;
        any_triangle_sink sink;
        course_quadtree_emit(hm->quadtree.get(), t->number, blending, sink);
        if (sink.any) return true;
    }
    // Otherwise the exact blend's triangles decide, but only when at least one terrain has a map
    // and the exact blend would run.
    if (!any_mapped || hm->textured_transitions || !blending || !getparam_perfect_terrain_blending()) return false;
    // Where three terrains meet the exact blend draws the environment maps too.
    any_triangle_sink sink;
    course_quadtree_emit(hm->quadtree.get(), -1, true, sink);
    return sink.any;
}

void course_quadtree_render(course_quadtree* tree, s_heightmap* hm, int style)
{
    if (!tree) return;
    // Both textured styles draw per terrain; every other style draws flat.
    if (style == COURSE_DRAW_TEXTURED || style == COURSE_DRAW_TEXTURED_LIT) render_textured(tree, hm);
    else render_flat(tree, hm);
}

// ---- Buffers ----

void s_heightmap_flush_triangles(s_heightmap* hm)
{
    for (auto& b : hm->index_buffers) b.clear();
    // The minimum starts at the largest value and the maximum at 0, so the first triangle sets
    // both; min > max marks an empty range.
    hm->min_index = ~0u;
    hm->max_index = 0;
    hm->have_triangles = false;
}

void s_heightmap_set_current_terrain(s_heightmap* hm, s_terrain* terrain) { hm->current_terrain = terrain; }

// The buffers grow as needed: a full fixed-size buffer would leave holes in the ground.
bool s_heightmap_add_triangle(s_heightmap* hm, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool blended)
{
    const std::uint32_t v[3] = {a, b, c};
    // Textured transitions need eight buffers (0 plain, 1–6 masks, 7 immediate); the plain path
    // needs two (0 plain, 1 blended). With fewer, the triangle is refused.
    size_t need = hm->textured_transitions ? 8 : 2;
    if (hm->index_buffers.size() < need) return false;
    int buffer = 0;
    if (blended) buffer = hm->textured_transitions ? transition_buffer(hm, v) : 1;
    auto& buf = hm->index_buffers[size_t(buffer)];
    buf.insert(buf.end(), v, v + 3);
    for (std::uint32_t i : v) hm->min_index = std::min(hm->min_index, i), hm->max_index = std::max(hm->max_index, i);
    // Without textured transitions the vertex alphas are written here. Plain triangles get 255.
    // Blended triangles get 0 where the vertex's terrain is below the current one and 255
    // elsewhere, and stay untouched with no current terrain. A shared vertex keeps the last value
    // written.
    if (!hm->textured_transitions) {
        int cur = number_of(hm->current_terrain);
        for (std::uint32_t i : v) {
            if (!blended) set_vertex_alpha(hm, i, 255);
            else if (hm->current_terrain) set_vertex_alpha(hm, i, terrain_number_at(hm, i) < cur ? 0 : 255);
        }
    }
    hm->have_triangles = true;
    return true;
}

void s_heightmap_prep_triangles(s_heightmap* hm)
{
    // This applies only with textured transitions: it sets opaque white and base alpha 255. With
    // multitexture, unit 1 passes unit 0's RGB through and multiplies the previous alpha by the
    // mask's alpha.
    if (!hm->textured_transitions) return;
    glColor4ub(255, 255, 255, 255);
    hm->base_alpha = 255;
    if (!have_multitexture()) return;
    tglActiveTexture(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    tglActiveTexture(GL_TEXTURE0_ARB);
}

int s_heightmap_draw_triangles(s_heightmap* hm)
{
    if (!hm->have_triangles) return 0;
    const auto& procs = gl_procs();
    // Arrays are locked only for the used index range, and never when it is empty.
    bool lock = !hm->in_agp_memory && have_compiled_vertex_arrays() && getparam_use_cva() && procs.glLockArraysEXT &&
                hm->min_index <= hm->max_index;
    if (lock) procs.glLockArraysEXT(GLint(hm->min_index), GLsizei(hm->max_index - hm->min_index + 1));
    int count = 0;
    auto& bufs = hm->index_buffers;
    // The plain path draws and counts buffers 0 and 1. The transition path counts buffers 1–7 only
    // when all four masks exist and multitexture is available.
    if (!hm->textured_transitions) {
        draw_buffer(bufs[0]);
        draw_buffer(bufs[1]);
        count = int((bufs[0].size() + bufs[1].size()) / 3);
    } else {
        draw_buffer(bufs[0]);
        count = int(bufs[0].size() / 3);
        // The flat styles (wireframe, contours, picking) draw without a current terrain: no transitions.
        std::array<s_object*, 4> masks{};
        if (hm->current_terrain) masks = s_terrain_get_transition_textures(hm->current_terrain);
        bool all = hm->current_terrain && have_multitexture() &&
                   std::all_of(masks.begin(), masks.end(), [](s_object* m) { return m != nullptr; });
        if (all) {
            draw_transition_buffers(hm, masks);
            draw_immediate_buffer(hm, bufs[7]);
            for (size_t k = 1; k < 8; ++k) count += int(bufs[k].size() / 3);
        }
    }
    benchmark_incr_triangle_count(count);
    // Unlocking comes after all buffers are drawn.
    if (lock) procs.glUnlockArraysEXT();
    return count;
}

// ---- Alpha and colour operations ----

namespace {
template <class Fn>
void for_each_plain_vertex(s_heightmap* hm, Fn&& fn)
{
    // Visits each index in buffers 0 and 1, so a vertex shared by several triangles is visited
    // several times.
    for (size_t k = 0; k < 2 && k < hm->index_buffers.size(); ++k)
        for (std::uint32_t i : hm->index_buffers[k]) fn(i);
}
} // namespace

void s_heightmap_set_base_alpha(s_heightmap* hm, std::uint8_t alpha)
{
    hm->base_alpha = alpha;
    // With textured transitions the alpha travels in the current colour. Otherwise each vertex's
    // alpha is capped, not replaced: 255 with alpha 128 becomes 128, and 0 stays 0, keeping
    // add_triangle's fades.
    if (hm->textured_transitions) {
        glColor4ub(255, 255, 255, alpha);
        return;
    }
    for_each_plain_vertex(hm, [&](std::uint32_t i) {
        if (std::uint8_t* c = vertex_colour(hm, i)) c[3] = std::min(c[3], alpha);
    });
}

void s_heightmap_set_alphas_for_special_blend(s_heightmap* hm, std::uint8_t alpha)
{
    for_each_plain_vertex(hm, [&](std::uint32_t i) {
        // Compares terrain pointers, not numbers.
        bool same = hm->current_terrain && i < hm->terrain_types.size() && hm->terrain_types[i] == hm->current_terrain;
        set_vertex_alpha(hm, i, same ? alpha : 0);
    });
}

void s_heightmap_set_uniform_triangle_colour(s_heightmap* hm, const std::uint8_t rgba[4])
{
    // Stored only; s_heightmap_use_uniform_triangle_colour applies it.
    std::copy_n(rgba, 4, hm->uniform_colour);
}

void s_heightmap_use_uniform_triangle_colour(s_heightmap* hm)
{
    // The colour array is disabled so the single current colour applies to every vertex.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4ubv(hm->uniform_colour);
}

void s_heightmap_restore_normal_triangle_colours(s_heightmap* hm)
{
    // The array is re-enabled only in the mode where s_heightmap_draw enabled it, and the current
    // colour resets to opaque white.
    if (!hm->textured_transitions) glEnableClientState(GL_COLOR_ARRAY);
    glColor4ub(255, 255, 255, 255);
}
