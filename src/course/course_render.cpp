#include "course/course_render.h"
#include "course/hooks.h"

#include "core/error_util.h"
#include "platform/fps.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

bool g_clipping = false;
point g_eye{0, 0, 0};
GLuint g_picking_texture = 0;
GLuint g_contour_texture = 0;

constexpr float k_texture_repeat = 6.0f;  // world units per terrain texture repeat

// A generated texture (GL_TEXTURE_1D or GL_TEXTURE_2D), made again when the context that held it is gone.
void bind_generated(GLenum target, GLuint& name, int w, int h, GLenum format, GLint wrap, GLint filter,
                    const std::vector<std::uint8_t>& texels)
{
    if (name == 0 || !glIsTexture(name)) {
        glGenTextures(1, &name);
        glBindTexture(target, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
        if (target == GL_TEXTURE_1D)
            glTexImage1D(target, 0, GLint(format), w, 0, format, GL_UNSIGNED_BYTE, texels.data());
        else glTexImage2D(target, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(target, name);
}

void bind_picking_texture()
{
    std::vector<std::uint8_t> texels;
    if (g_picking_texture == 0 || !glIsTexture(g_picking_texture)) {
        texels.resize(256 * 256 * 4);
        for (int row = 0; row < 256; ++row)
            for (int col = 0; col < 256; ++col) {
                std::uint8_t* t = &texels[size_t(row * 256 + col) * 4];
                t[0] = std::uint8_t(col), t[1] = std::uint8_t(row), t[2] = 0, t[3] = 255;
            }
    }
    bind_generated(GL_TEXTURE_2D, g_picking_texture, 256, 256, GL_RGBA, GL_CLAMP, GL_NEAREST, texels);
}

void bind_contour_texture()
{
    std::vector<std::uint8_t> texels;
    if (g_contour_texture == 0 || !glIsTexture(g_contour_texture)) {
        texels.resize(32 * 3);
        for (int k = 0; k < 32; ++k) {
            std::uint8_t* t = &texels[size_t(k) * 3];
            if (k < 2) t[0] = 0, t[1] = 255, t[2] = 0;
            else t[0] = t[1] = t[2] = 100;
        }
    }
    bind_generated(GL_TEXTURE_2D, g_contour_texture, 32, 1, GL_RGB, GL_REPEAT, GL_NEAREST, texels);
}

void set_texgen_planes(const GLfloat s[4], const GLfloat t[4])
{
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
}

void set_terrain_material()
{
    const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
    glColor4f(1, 1, 1, 1);
}

struct sky_face {
    const char* binding;
    float v[4][3];
};

constexpr sky_face k_sky[6] = {
    {"sky_front", {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}},
    {"sky_top", {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
    {"sky_bottom", {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
    {"sky_left", {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}},
    {"sky_right", {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {"sky_back", {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
};

point offset(point p, vector v, float k) { return {p.x + k * v.x, p.y + k * v.y, p.z + k * v.z}; }

} // namespace

int render_course(int style)
{
    s_course* course = s_course_get_fixed();
    s_heightmap* hm = course ? s_course_get_heightmap(course) : nullptr;
    if (!hm) return 0;
    bool known = style >= COURSE_DRAW_TEXTURED && style <= COURSE_DRAW_CONTOURS;
    if (known) {
        set_terrain_material();
        const GLfloat s6[4] = {1 / k_texture_repeat, 0, 0, 0}, t6[4] = {0, 0, 1 / k_texture_repeat, 0};
        switch (style) {
        case COURSE_DRAW_TEXTURED: set_gl_options(gl_set::terrain), set_texgen_planes(s6, t6); break;
        case COURSE_DRAW_TEXTURED_LIT: set_gl_options(gl_set::terrain_lit), set_texgen_planes(s6, t6); break;
        case COURSE_DRAW_WIREFRAME: set_gl_options(gl_set::terrain_wireframe); break;
        case COURSE_DRAW_PICKING: set_gl_options(gl_set::terrain_picking), bind_picking_texture(); break;
        default: {
            set_gl_options(gl_set::terrain_contours);
            bind_contour_texture();
            float a = std::tan(float(s_heightmap_get_angle(hm) * ZV_DEG_TO_RAD));
            const GLfloat s[4] = {0, 4, -4 * a, 0}, t[4] = {0, 0, 0, 0};
            set_texgen_planes(s, t);
        }
        }
        const std::uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
        s_heightmap_set_uniform_triangle_colour(hm, style == COURSE_DRAW_WIREFRAME ? black : white);
    }
    return s_heightmap_draw(hm, style);
}

namespace {
// At the far end of the depth range a backdrop passes only over pixels still at the cleared depth.
class backdrop_depth {
public:
    explicit backdrop_depth(backdrop where) : on_(where == backdrop::uncovered_only)
    {
        if (!on_) return;
        tglEnable(GL_DEPTH_TEST);
        tglDepthFunc(GL_LEQUAL);
        glDepthRange(1, 1);
    }
    ~backdrop_depth()
    {
        if (on_) glDepthRange(0, 1);
    }
    backdrop_depth(const backdrop_depth&) = delete;
    backdrop_depth& operator=(const backdrop_depth&) = delete;

private:
    bool on_;
};

// The sky box's faces, each vertex handed to before_vertex (with its corner of the unit box) first.
template <typename F>
void draw_sky_box(point eye, backdrop where, F&& before_vertex)
{
    backdrop_depth depth(where);
    glColor4f(1, 1, 1, 1);
    glPushMatrix();
    glTranslatef(eye.x, eye.y, eye.z);
    static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const sky_face& face : k_sky) {
        if (!apply_texture_binding(face.binding)) {
            print_warning(10, "Could not bind texture %s", face.binding);
            glPopMatrix();
            return;
        }
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(st[k]);
            before_vertex(face.v[k]);
            glVertex3fv(face.v[k]);
        }
        glEnd();
    }
    glPopMatrix();
    benchmark_incr_triangle_count(12);
}

// The band's alpha above its "low" line, u band heights up (the "high" line at u = 1);
// below the low line it is the fog colour's alpha.
struct band_stop {
    float u, alpha;
};
constexpr band_stop k_band_stops[] = {{1, 0.9f}, {2, 0.3f}, {4, 0.0f}};

float fog_band_alpha(float u, float fog_alpha)
{
    band_stop from{0, fog_alpha};
    if (u <= from.u) return fog_alpha;
    for (const band_stop& to : k_band_stops) {
        if (u <= to.u) return from.alpha + (to.alpha - from.alpha) * (u - from.u) / (to.u - from.u);
        from = to;
    }
    return from.alpha;
}
}  // namespace

void draw_sky(point eye, backdrop where)
{
    set_gl_options(gl_set::sky_box);
    draw_sky_box(eye, where, [](const float*) {});
}

std::optional<point> intersect_three_planes(const plane& a, const plane& b, const plane& c)
{
    vector n1{a.nx, a.ny, a.nz}, n2{b.nx, b.ny, b.nz}, n3{c.nx, c.ny, c.nz};
    vector c23 = cross_product(n2, n3), c31 = cross_product(n3, n1), c12 = cross_product(n1, n2);
    double det = dot_product(n1, c23);
    auto len = [](vector v) { return std::sqrt(double(dot_product(v, v))); };
    double scale = len(n1) * len(n2) * len(n3);
    // Nearly parallel planes meet far away or nowhere: no band then.
    if (!(std::fabs(det) > 1e-6 * scale)) return std::nullopt;
    auto comp = [&](float x23, float x31, float x12) {
        return float(-(double(a.d) * x23 + double(b.d) * x31 + double(c.d) * x12) / det);
    };
    return point{comp(c23.x, c31.x, c12.x), comp(c23.y, c31.y, c12.y), comp(c23.z, c31.z, c12.z)};
}

std::optional<std::array<fog_band_row, 5>> fog_band_rows(const fog_frustum_planes& f, float tan_angle, float base,
                                                         float top, float fog_alpha)
{
    // The fog planes n·p − B = 0 become n·p + d = 0 with d = −B.
    plane low{0, 1, -tan_angle, -base}, high{0, 1, -tan_angle, -top};
    auto al = intersect_three_planes(low, f.far_plane, f.left), ar = intersect_three_planes(low, f.far_plane, f.right);
    auto bl = intersect_three_planes(high, f.far_plane, f.left), br = intersect_three_planes(high, f.far_plane, f.right);
    auto cl = intersect_three_planes(f.bottom, f.far_plane, f.left);
    auto cr = intersect_three_planes(f.bottom, f.far_plane, f.right);
    if (!al || !ar || !bl || !br || !cl || !cr) return std::nullopt;
    vector vl = subtract_points(*bl, *al), vr = subtract_points(*br, *ar);
    std::array<fog_band_row, 5> rows{{{*cl, *cr, fog_alpha}, {*al, *ar, fog_alpha}}};
    for (size_t k = 0; k < std::size(k_band_stops); ++k) {
        const band_stop& s = k_band_stops[k];
        rows[k + 2] = {offset(*bl, vl, s.u - 1), offset(*br, vr, s.u - 1), s.alpha};
    }
    return rows;
}

namespace {

// The band for the current view and course; none without fog, a course or a frustum.
std::optional<std::array<fog_band_row, 5>> current_fog_band_rows()
{
    if (!is_fog_on()) return std::nullopt;
    s_course* course = s_course_get_fixed();
    s_heightmap* hm = course ? s_course_get_heightmap(course) : nullptr;
    fog_frustum_planes f{};
    const auto& frustum_planes = course_get_hooks().fog_frustum_planes;
    if (!hm || !frustum_planes || !frustum_planes(&f)) return std::nullopt;
    float a = std::tan(float(s_heightmap_get_angle(hm) * ZV_DEG_TO_RAD));
    return fog_band_rows(f, a, s_heightmap_get_base_height(hm, 0), s_heightmap_get_max_height(hm, 0),
                         get_fog_colour()[3]);
}

// The band as a strip of its own, blended over the sky already drawn.
void draw_fog_band_strip(const std::array<fog_band_row, 5>& rows)
{
    set_gl_options(gl_set::fog_band);
    backdrop_depth depth(backdrop::uncovered_only);
    std::array<float, 4> c = get_fog_colour();
    glBegin(GL_QUAD_STRIP);
    for (const fog_band_row& r : rows) {
        glColor4f(c[0], c[1], c[2], r.alpha);
        glVertex3f(r.left.x, r.left.y, r.left.z);
        glVertex3f(r.right.x, r.right.y, r.right.z);
    }
    glEnd();
    benchmark_incr_triangle_count(8);
}

// The band's alpha as a 1D ramp on texture unit 1: texel i holds the alpha at
// u = i / k_ramp_texels_per_band, so every stop lies on a texel centre and
// linear filtering between the centres is the band's piecewise-linear alpha;
// clamping to the edge texels continues it below the low line and above the
// last stop.
constexpr int k_ramp_width = 64;
constexpr int k_ramp_texels_per_band = int((k_ramp_width - 1) / k_band_stops[std::size(k_band_stops) - 1].u);
GLuint g_ramp_texture = 0;
std::uint8_t g_ramp_fog_alpha = 0;

std::uint8_t alpha_byte(float alpha) { return std::uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)); }

// The ramp holds the fog colour's alpha, so a course that changes it needs the texels again.
void bind_fog_ramp(float fog_alpha)
{
    std::uint8_t a = alpha_byte(fog_alpha);
    bool made = g_ramp_texture != 0 && glIsTexture(g_ramp_texture);
    std::vector<std::uint8_t> texels;
    if (!made || a != g_ramp_fog_alpha) {
        texels.resize(k_ramp_width);
        for (int i = 0; i < k_ramp_width; ++i)
            texels[size_t(i)] = alpha_byte(fog_band_alpha(float(i) / k_ramp_texels_per_band, a / 255.0f));
    }
    bind_generated(GL_TEXTURE_1D, g_ramp_texture, k_ramp_width, 1, GL_ALPHA, GL_CLAMP_TO_EDGE, GL_LINEAR, texels);
    if (made && a != g_ramp_fog_alpha)
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, k_ramp_width, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    g_ramp_fog_alpha = a;
}

// Where unit 1 reads the ramp, as planes on a sky-box corner v: s·q = s_plane·(v, 1)
// and q = q_plane·(v, 1) = its clip w. s/q is then screen-affine, as the band's
// alpha is on the far plane, and perspective-correct interpolation gives it exactly
// at every pixel, also across corners behind the eye.
struct fog_ramp_planes {
    double s[4], q[4];
};

std::optional<fog_ramp_planes> fog_ramp_planes_for(point eye, const std::array<fog_band_row, 5>& rows)
{
    matrix projection, modelview, world_to_clip, at_eye, box_to_clip;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    multiply_matrices(world_to_clip, projection, modelview);
    make_translation_matrix(at_eye, eye.x, eye.y, eye.z);
    multiply_matrices(box_to_clip, world_to_clip, at_eye);

    // u = nx·x + ny·y + c on the screen (normalised device coordinates), from
    // both ends of the low line (u = 0) and the left end of the high line (u = 1).
    std::array<double, 2> ndc[3];
    const point ends[3] = {rows[1].left, rows[1].right, rows[2].left};
    for (int k = 0; k < 3; ++k) {
        const matrix& m = world_to_clip;
        point p = ends[k];
        auto clip = [&](int row) { return m[0][row] * p.x + m[1][row] * p.y + m[2][row] * p.z + m[3][row]; };
        double w = clip(3);
        if (!(w > 0)) return std::nullopt;
        ndc[k] = {clip(0) / w, clip(1) / w};
    }
    double nx = ndc[0][1] - ndc[1][1], ny = ndc[1][0] - ndc[0][0];
    double rise = nx * (ndc[2][0] - ndc[0][0]) + ny * (ndc[2][1] - ndc[0][1]);
    // A band of no height on the screen has no ramp to read.
    if (!(std::fabs(rise) > 1e-9 * std::hypot(nx, ny))) return std::nullopt;
    // The texture coordinate: texel centre k_ramp_texels_per_band·u on a ramp of k_ramp_width texels.
    double k = k_ramp_texels_per_band / (k_ramp_width * rise);
    double sx = k * nx, sy = k * ny, sw = 0.5 / k_ramp_width - k * (nx * ndc[0][0] + ny * ndc[0][1]);
    fog_ramp_planes planes{};
    for (int i = 0; i < 4; ++i) {
        const double* column = box_to_clip[i];
        planes.s[i] = sx * column[0] + sy * column[1] + sw * column[3];
        planes.q[i] = column[3];
    }
    return planes;
}

struct tex_env_param {
    GLenum name;
    GLint value;
};
// Unit 1 turns the sky into sky·(1 − a) + fog·a with the ramp's a, before GL fog;
// the alpha becomes a·a + alpha·(1 − a), as the band's blend leaves it.
constexpr tex_env_param k_band_combine[] = {
    {GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB},
    {GL_SOURCE0_RGB_ARB, GL_CONSTANT_ARB},
    {GL_OPERAND0_RGB_ARB, GL_SRC_COLOR},
    {GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB},
    {GL_OPERAND1_RGB_ARB, GL_SRC_COLOR},
    {GL_SOURCE2_RGB_ARB, GL_TEXTURE},
    {GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA},
    {GL_COMBINE_ALPHA_ARB, GL_INTERPOLATE_ARB},
    {GL_SOURCE0_ALPHA_ARB, GL_TEXTURE},
    {GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA},
    {GL_SOURCE1_ALPHA_ARB, GL_PREVIOUS_ARB},
    {GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA},
    {GL_SOURCE2_ALPHA_ARB, GL_TEXTURE},
    {GL_OPERAND2_ALPHA_ARB, GL_SRC_ALPHA},
    {GL_RGB_SCALE_ARB, 1},
    {GL_ALPHA_SCALE, 1},
};

// What the band changes on unit 1 beyond the state manager's record, put back after the sky.
// The current coordinate counts too: units that generate only s and t read r and q from it.
struct unit_env_saved {
    GLint binding = 0;
    GLint params[std::size(k_band_combine)] = {};
    GLfloat colour[4] = {};
    GLfloat coordinate[4] = {};

    void save()
    {
        glGetIntegerv(GL_TEXTURE_BINDING_1D, &binding);
        for (size_t k = 0; k < std::size(k_band_combine); ++k)
            glGetTexEnviv(GL_TEXTURE_ENV, k_band_combine[k].name, &params[k]);
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinate);
    }
    void restore() const
    {
        glBindTexture(GL_TEXTURE_1D, GLuint(binding));
        for (size_t k = 0; k < std::size(k_band_combine); ++k)
            glTexEnvi(GL_TEXTURE_ENV, k_band_combine[k].name, params[k]);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        gl_procs().glMultiTexCoord4fARB(GL_TEXTURE1_ARB, coordinate[0], coordinate[1], coordinate[2], coordinate[3]);
    }
};

// The band folded into the sky needs a second unit that interpolates with a
// constant colour and a ramp clamped to its edge texels, and a whole sky box:
// where a face is missing the band still shows over the clear colour.
bool one_pass_backdrop_usable()
{
    if (!have_multitexture() || !have_texture_edge_clamp_ext()) return false;
    return std::all_of(std::begin(k_sky), std::end(k_sky),
                       [](const sky_face& face) { return get_texture_binding(face.binding, nullptr); });
}

void draw_sky_with_band_on_unit1(point eye, const fog_ramp_planes& planes)
{
    const std::array<float, 4> fog = get_fog_colour();
    unit_env_saved saved;
    tglActiveTexture(GL_TEXTURE1_ARB);
    saved.save();
    tglEnable(GL_TEXTURE_1D);
    tglTexEnvMode(GL_COMBINE_ARB);
    for (const tex_env_param& p : k_band_combine) glTexEnvi(GL_TEXTURE_ENV, p.name, p.value);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fog.data());
    bind_fog_ramp(fog[3]);
    tglActiveTexture(GL_TEXTURE0_ARB);

    auto multi_tex_coord = gl_procs().glMultiTexCoord4fARB;
    draw_sky_box(eye, backdrop::uncovered_only, [&](const float* v) {
        auto apply = [v](const double* p) { return float(p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[3]); };
        multi_tex_coord(GL_TEXTURE1_ARB, apply(planes.s), 0, 0, apply(planes.q));
    });

    tglActiveTexture(GL_TEXTURE1_ARB);
    saved.restore();
    tglTexEnvMode(GL_MODULATE);
    tglDisable(GL_TEXTURE_1D);
    tglActiveTexture(GL_TEXTURE0_ARB);
}

}  // namespace

void draw_sky_and_fog_band(point eye)
{
    // The sky box's set decides whether fog is on, as it does for the band's own pass.
    set_gl_options(gl_set::sky_box);
    auto rows = current_fog_band_rows();
    std::optional<fog_ramp_planes> planes;
    if (rows && one_pass_backdrop_usable()) planes = fog_ramp_planes_for(eye, *rows);
    if (planes) {
        draw_sky_with_band_on_unit1(eye, *planes);
        return;
    }
    draw_sky(eye, backdrop::uncovered_only);
    if (rows) draw_fog_band_strip(*rows);
}


void set_course_clipping(bool on) { g_clipping = on; }

void set_course_eye_point(point eye) { g_eye = eye; }
