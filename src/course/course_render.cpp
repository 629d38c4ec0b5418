#include "course/course_render.h"

#include "core/error_util.h"
#include "platform/fps.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

fog_frustum_source_fn g_frustum_source = nullptr;
bool g_clipping = false;
point g_eye{0, 0, 0};
GLuint g_picking_texture = 0;
GLuint g_contour_texture = 0;

constexpr float k_texture_repeat = 6.0f;  // world units per terrain texture repeat

// A generated texture, made again when the context that held it is gone.
void bind_generated(GLuint& name, int w, int h, GLenum format, GLint wrap, const std::vector<std::uint8_t>& texels)
{
    if (name == 0 || !glIsTexture(name)) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, name);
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
    bind_generated(g_picking_texture, 256, 256, GL_RGBA, GL_CLAMP, texels);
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
    bind_generated(g_contour_texture, 32, 1, GL_RGB, GL_REPEAT, texels);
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
}

void draw_sky(point eye, backdrop where)
{
    set_gl_options(gl_set::sky_box);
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
            glVertex3fv(face.v[k]);
        }
        glEnd();
    }
    glPopMatrix();
    benchmark_incr_triangle_count(12);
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
    return std::array<fog_band_row, 5>{{{*cl, *cr, fog_alpha},
                                        {*al, *ar, fog_alpha},
                                        {*bl, *br, 0.9f},
                                        {offset(*bl, vl, 1), offset(*br, vr, 1), 0.3f},
                                        {offset(*bl, vl, 3), offset(*br, vr, 3), 0.0f}}};
}

void draw_fog_plane(backdrop where)
{
    if (!is_fog_on()) return;
    set_gl_options(gl_set::fog_band);
    backdrop_depth depth(where);
    s_course* course = s_course_get_fixed();
    s_heightmap* hm = course ? s_course_get_heightmap(course) : nullptr;
    fog_frustum_planes f{};
    if (!hm || !g_frustum_source || !g_frustum_source(&f)) return;
    float a = std::tan(float(s_heightmap_get_angle(hm) * ZV_DEG_TO_RAD));
    auto rows = fog_band_rows(f, a, s_heightmap_get_base_height(hm, 0), s_heightmap_get_max_height(hm, 0),
                              get_fog_colour()[3]);
    if (!rows) return;
    std::array<float, 4> c = get_fog_colour();
    glBegin(GL_QUAD_STRIP);
    for (const fog_band_row& r : *rows) {
        glColor4f(c[0], c[1], c[2], r.alpha);
        glVertex3f(r.left.x, r.left.y, r.left.z);
        glVertex3f(r.right.x, r.right.y, r.right.z);
    }
    glEnd();
    benchmark_incr_triangle_count(8);
}

void set_fog_plane_frustum_source(fog_frustum_source_fn fn) { g_frustum_source = fn; }
fog_frustum_source_fn get_fog_plane_frustum_source() { return g_frustum_source; }

void set_course_clipping(bool on) { g_clipping = on; }

void set_course_eye_point(point eye) { g_eye = eye; }
