/*
 * Holds one course's terrain as row-major nx × nz grids of elevations, vertex normals and terrain
 * types, with row j running down the course so that world z = -j/(nz-1)·length. The elevation
 * bitmap must load first, because it sets nx and nz; the terrain bitmap is then read to that size.
 * Normals and the interleaved GL vertex array are derived from the elevations, and editing patches
 * them in place. Point queries find the triangle under (x, z) through the alternating-diagonal
 * split and blend its three corners by barycentric weight; heights have a one-entry cache that
 * size, angle and data changes clear. Mirroring swaps grid columns in place, and writing back
 * produces un-mirrored PNGs.
 */
#include "course/s_heightmap.h"
#include "course/hooks.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "course/course_bitmaps.h"
#include "course/s_course.h"
#include "course/s_terrain.h"
#include "config/game_config.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "core/string_util.h"
#include "scene/gl_caps.h"
#include "scene/image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// Stays null until s_heightmap_register_class runs.
s_class* g_class = nullptr;

// Bounds enforced only by the script "angle" setter.
constexpr float k_min_angle = 5.0f;
constexpr float k_max_angle = 80.0f;

// The angle is stored in degrees; for example 24° gives about 0.445 units of drop per unit down
// the course.
float tan_angle(const s_heightmap* hm) { return std::tan(hm->angle * float(ZV_DEG_TO_RAD)); }

// Row-major: with nx = 5, vertex (2, 3) sits at index 3·5 + 2 = 17.
size_t index_of(const s_heightmap* hm, int i, int j) { return size_t(j) * size_t(hm->nx) + size_t(i); }

// nx and nz are -1 after a reset, and at least two vertices per side are needed because
// vertex_position divides by nx-1 and nz-1.
bool has_grid(const s_heightmap* hm) { return hm->nx >= 2 && hm->nz >= 2 && !hm->elevations.empty(); }

bool has_terrain(const s_heightmap* hm)
{
    // A terrain grid counts only when it matches the current grid size.
    return has_grid(hm) && hm->terrain_types.size() == size_t(hm->nx) * size_t(hm->nz);
}

// x spans 0..width and z spans 0..-length; with nx = 11 and width 50, i = 2 gives x = 10.
point vertex_position(const s_heightmap* hm, int i, int j)
{
    return {float(i) / float(hm->nx - 1) * hm->width, hm->elevations[index_of(hm, i, j)],
            -float(j) / float(hm->nz - 1) * hm->length};
}

// Relative paths are taken from the working directory, so that later writes
// (from wherever the editor runs) still reach the course's own files.
std::string absolute_path(const std::string& path)
{
    // Absolute paths are returned unchanged.
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> buf(4096);
    // A failing getcwd is passed to handle_system_error.
    if (!getcwd(buf.data(), buf.size())) handle_system_error(1, "getcwd failed");
    return std::string(buf.data()) + "/" + path;
}

// ---- Triangle of a point ----

struct grid_vertex {
    int i, j;
};

struct triangle_pick {
    grid_vertex p, q, o;
    float a, b, g;  // barycentric weights of P, Q, O
};

// The two cells indices around continuous coordinate c, n vertices long.
void cell_span(float c, int n, int& c0, int& c1)
{
    // c is never negative here, so the int conversions floor it, and the +0.9999 makes c1 the next
    // vertex up. For example, c = 2.5 gives 2 and 3.
    c0 = int(c);
    c1 = int(c + 0.9999f);
    // On an exact vertex both indices are equal, so the neighbouring cell is used instead: c = 3
    // with n = 5 gives (3, 4), and c = 4 gives (3, 4) as well.
    if (c0 == c1) {
        if (c0 < n - 1) c1 = c0 + 1;
        else c0 = c0 - 1;
    }
}

// Maps world (x, z) to continuous grid coordinates (u, v), picks the cell, and then picks one of
// its two triangles, with weights for each corner.
triangle_pick pick_triangle(const s_heightmap* hm, float x, float z)
{
    // fmax/fmin rather than clamp: a NaN coordinate lands on the border cell instead of indexing anywhere.
    float u = std::fmin(std::fmax(x / hm->width * float(hm->nx - 1), 0.0f), float(hm->nx - 1));
    // z is negated because the course runs toward negative z.
    float v = std::fmin(std::fmax(-z / hm->length * float(hm->nz - 1), 0.0f), float(hm->nz - 1));
    int i0, i1, j0, j1;
    cell_span(u, hm->nx, i0, i1);
    cell_span(v, hm->nz, j0, j1);
    float du = u - float(i0), dv = v - float(j0);
    triangle_pick t{};
    // Even cells (i0+j0 even) split along (i0,j0)–(i1,j1) and odd cells along (i1,j0)–(i0,j1),
    // matching cell_triangles so that heights agree with the drawn mesh.
    if ((i0 + j0) % 2 == 0) {
        if (dv >= du) t.p = {i1, j1}, t.q = {i0, j1}, t.o = {i0, j0};
        else t.p = {i0, j0}, t.q = {i1, j0}, t.o = {i1, j1};
    } else {
        if (du + dv >= 1.0f) t.p = {i1, j1}, t.q = {i0, j1}, t.o = {i1, j0};
        else t.p = {i0, j0}, t.q = {i1, j0}, t.o = {i0, j1};
    }
    // P and Q are taken relative to O; the legs are unit grid steps, so the determinant d works
    // out to 1 in all four cases and is never zero.
    float pi = float(t.p.i - t.o.i), pj = float(t.p.j - t.o.j);
    float qi = float(t.q.i - t.o.i), qj = float(t.q.j - t.o.j);
    float d = pi * qj - pj * qi;
    float uu = u - float(t.o.i), vv = v - float(t.o.j);
    // Cramer's rule. Tracing u = 2.2, v = 2.7 in even cell (2, 2): P = (3,3), Q = (2,3), O =
    // (2,2), which gives a = 0.2, b = 0.5, g = 0.3.
    t.a = (qj * uu - qi * vv) / d;
    t.b = (pi * vv - pj * uu) / d;
    // The three weights always sum to 1.
    t.g = 1.0f - t.a - t.b;
    return t;
}

// ---- Normals ----

// The two triangles of cell (ci, cj), split along its alternating diagonal.
void cell_triangles(int ci, int cj, grid_vertex out[2][3])
{
    // Uses the same split and the same P, Q, O order as pick_triangle.
    int i1 = ci + 1, j1 = cj + 1;
    if ((ci + cj) % 2 == 0) {
        out[0][0] = {i1, j1}, out[0][1] = {ci, j1}, out[0][2] = {ci, cj};
        out[1][0] = {ci, cj}, out[1][1] = {i1, cj}, out[1][2] = {i1, j1};
    } else {
        out[0][0] = {i1, j1}, out[0][1] = {ci, j1}, out[0][2] = {i1, cj};
        out[1][0] = {ci, cj}, out[1][1] = {i1, cj}, out[1][2] = {ci, j1};
    }
}

vector face_normal(const s_heightmap* hm, grid_vertex p, grid_vertex q, grid_vertex o)
{
    point pp = vertex_position(hm, p.i, p.j);
    // Cross product of the two edges leaving P.
    vector n = cross_product(subtract_points(vertex_position(hm, q.i, q.j), pp),
                             subtract_points(vertex_position(hm, o.i, o.j), pp));
    normalize_vector(&n);
    // Winding differs between the triangle layouts, so the normal is flipped to point upward.
    if (n.y < 0) n = scale_vector(-1.0f, n);
    return n;
}

// The normalised sum of the unit normals of every triangle holding vertex (i, j).
vector vertex_normal(const s_heightmap* hm, int i, int j)
{
    vector sum{0, 0, 0};
    // Visits up to four cells around the vertex; cells off the grid are skipped at borders.
    for (int cj = j - 1; cj <= j; ++cj) {
        for (int ci = i - 1; ci <= i; ++ci) {
            if (ci < 0 || cj < 0 || ci >= hm->nx - 1 || cj >= hm->nz - 1) continue;
            grid_vertex tris[2][3];
            cell_triangles(ci, cj, tris);
            for (auto& t : tris) {
                bool holds = false;
                // Inside the grid, a vertex where diagonals meet lies in eight triangles, and any
                // other vertex lies in four.
                for (const grid_vertex& v : t) holds = holds || (v.i == i && v.j == j);
                if (holds) sum = add_vectors(sum, face_normal(hm, t[0], t[1], t[2]));
            }
        }
    }
    // The normals are summed without weights and normalised once at the end.
    normalize_vector(&sum);
    return sum;
}

// ---- Vertex array ----

void write_vertex(s_heightmap* hm, int i, int j)
{
    // Each record holds position floats, then normal floats, then, at stride 28, four colour bytes
    // set to 255.
    std::uint8_t* rec = hm->vertex_array.data() + index_of(hm, i, j) * size_t(hm->vertex_stride);
    point p = vertex_position(hm, i, j);
    const vector& n = hm->normals[index_of(hm, i, j)];
    float f[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
    std::memcpy(rec, f, sizeof f);
    // At stride 24 the record has no colour bytes.
    if (!hm->textured_transitions) std::memset(rec + sizeof f, 255, 4);
}

void release_gl_array(s_heightmap* hm)
{
    // Frees the storage as well as emptying the vectors; the index buffers are emptied too.
    hm->vertex_array.clear();
    hm->vertex_array.shrink_to_fit();
    hm->index_buffers.clear();
    hm->in_agp_memory = false;
}

// ---- Writing bitmaps back ----

using pixel_fn = std::function<void(int row, int picture_column, std::uint8_t rgb[3])>;

// Writes an RGB PNG of nx × nz pixels to a temporary file beside path and
// renames it over path, so a failed write never leaves a broken course file.
bool write_png_replacing(const std::string& path, int nx, int nz, const pixel_fn& pixel)
{
    std::string tmp = path + ".XXXXXX";
    // The temporary file is created in the target's directory, so the final rename replaces the
    // file in a single step.
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        print_warning(1, "Unable to write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp creates the file readable by its owner only; this widens it to an ordinary file
    // mode.
    fchmod(fd, 0644);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        // The descriptor is closed here and the temporary file is removed.
        unlink(tmp.c_str());
        print_warning(1, "Unable to write %s", path.c_str());
        return false;
    }
    png_writer_ptr w = openWPNG_stream(f, path.c_str(), nx, nz, 3);
    bool ok = bool(w);
    std::vector<std::uint8_t> line(size_t(nx) * 3);
    // Rows are filled one at a time through the callback, and the loop stops at the first failed
    // row.
    for (int r = 0; ok && r < nz; ++r) {
        for (int k = 0; k < nx; ++k) pixel(r, k, &line[size_t(k) * 3]);
        ok = writeRowPNG(*w, line.data());
    }
    ok = ok && closeWPNG(std::move(w));
    // The rename happens only after every row is written and the writer is closed.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        print_warning(1, "Unable to write %s", path.c_str());
    }
    return ok;
}

// The grid column holding picture column k as the course files have it
// (a mirrored course is written un-mirrored).
int source_column(const s_heightmap* hm, int k) { return hm->mirrored ? k : hm->nx - 1 - k; }

// ---- Properties ----

// The scene's octree follows the course size.
void recentre_octree(const s_heightmap* hm)
{
    const auto& set_bounds = course_get_hooks().octree_set_bounds;
    // Without the hook this does nothing.
    if (!set_bounds) return;
    point centre{0, 0, 0};
    float half_size = 0;
    s_heightmap_get_octree_bounds(hm, &centre, &half_size);
    set_bounds(centre, half_size);
}

bool set_positive(float& field, float value, const char* message)
{
    // The negated test also rejects NaN; on failure the field is left unchanged and a script error
    // is set.
    if (!(value > 0)) return s_script_set_error_msg("%s", message), false;
    field = value;
    return true;
}

s_class_def<s_heightmap>& define_properties(s_class_def<s_heightmap>& def)
{
    using S = s_heightmap;
    return def
        .property<s_type::scalar>("length", "length (z-size) of heightmap", s_access::rw,
                                  [](S& h) { return h.length; },
                                  [](S& h, const float& v) {
                                      // Length changes the mapping from world to grid coordinates
                                      // and the octree box, so the cache and the octree both
                                      // follow it.
                                      if (!set_positive(h.length, v, "length must be > 0")) return false;
                                      s_heightmap_invalidate_height_cache(&h);
                                      recentre_octree(&h);
                                      return true;
                                  })
        .property<s_type::scalar>("width", "width (x-size) of heightmap", s_access::rw,
                                  [](S& h) { return h.width; },
                                  [](S& h, const float& v) {
                                      if (!set_positive(h.width, v, "width must be > 0")) return false;
                                      s_heightmap_invalidate_height_cache(&h);
                                      recentre_octree(&h);
                                      return true;
                                  })
        .property<s_type::scalar>("play_length", "playable length (z-size) of heightmap", s_access::rw,
                                  [](S& h) { return h.play_length; },
                                  [](S& h, const float& v) {
                                      // Play sizes do not enter any lookup, so nothing else is
                                      // refreshed.
                                      return set_positive(h.play_length, v, "play length must be > 0");
                                  })
        .property<s_type::scalar>("play_width", "playable width (x-size) of heightmap", s_access::rw,
                                  [](S& h) { return h.play_width; },
                                  [](S& h, const float& v) {
                                      return set_positive(h.play_width, v, "play width must be > 0");
                                  })
        .property<s_type::scalar>("angle", "angle of heightmap", s_access::rw, [](S& h) { return h.angle; },
                                  [](S& h, const float& v) {
                                      // Both tests are negated, so NaN fails the first one.
                                      if (!(v >= k_min_angle))
                                          return s_script_set_error_msg("angle must be >= %f", double(k_min_angle)),
                                                 false;
                                      if (!(v <= k_max_angle))
                                          return s_script_set_error_msg("angle must be <= %f", double(k_max_angle)),
                                                 false;
                                      h.angle = v;
                                      // Only the cache is cleared; stored elevations are not
                                      // rebuilt for the new angle.
                                      s_heightmap_invalidate_height_cache(&h);
                                      return true;
                                  })
        .member("elev_scale", "amount by which to scale elevation data", &S::elev_scale)
        .member("base_height_value",
                "greyscale value (0-255) which corresponds to a deviation of zero from the course plane",
                &S::base_height_value);
}

} // namespace

// ---- Object life ----

void s_heightmap::on_create() { s_object::on_create(); }

void s_heightmap::on_destroy()
{
    // Releases grids and the vertex array before the base teardown.
    s_heightmap_reset(this);
    s_object::on_destroy();
}

// ---- Queries ----

float s_heightmap_get_height(s_heightmap* hm, float x, float z)
{
    // With no grid every point reads height 0.
    if (!has_grid(hm)) return 0;
    // Exact float equality, so only a query of the very same point hits the cache.
    if (hm->height_cache_valid && hm->cache_x == x && hm->cache_z == z) return hm->cache_height;
    triangle_pick t = pick_triangle(hm, x, z);
    const auto& e = hm->elevations;
    // Barycentric blend of the triangle's three corner elevations.
    float h = t.a * e[index_of(hm, t.p.i, t.p.j)] + t.b * e[index_of(hm, t.q.i, t.q.j)] +
              t.g * e[index_of(hm, t.o.i, t.o.j)];
    hm->cache_x = x, hm->cache_z = z, hm->cache_height = h, hm->height_cache_valid = true;
    return h;
}

vector s_heightmap_get_normal(const s_heightmap* hm, float x, float z)
{
    // A missing or mis-sized normal grid gives straight up.
    if (!has_grid(hm) || hm->normals.size() != hm->elevations.size()) return {0, 1, 0};
    triangle_pick t = pick_triangle(hm, x, z);
    const auto& n = hm->normals;
    vector smooth = add_vectors(add_vectors(scale_vector(t.a, n[index_of(hm, t.p.i, t.p.j)]),
                                            scale_vector(t.b, n[index_of(hm, t.q.i, t.q.j)])),
                                scale_vector(t.g, n[index_of(hm, t.o.i, t.o.j)]));
    vector face = face_normal(hm, t.p, t.q, t.o);
    // The face normal's share is w: the traced weights 0.2, 0.5 and 0.3 give w = 1, a pure face
    // normal, while a point with smallest weight 0.01 gives w = 0.2. Faces therefore look flat
    // inside and are smoothed in a thin band near their edges.
    float w = std::min(1.0f, 20.0f * std::min({t.a, t.b, t.g}));
    vector result = add_vectors(scale_vector(w, face), scale_vector(1.0f - w, smooth));
    normalize_vector(&result);
    return result;
}

plane s_heightmap_get_local_plane(s_heightmap* hm, float x, float z)
{
    vector n = s_heightmap_get_normal(hm, x, z);
    float y = s_heightmap_get_height(hm, x, z);
    // Plane through (x, height, z) with normal n: d = -n·p.
    return {n.x, n.y, n.z, -(n.x * x + n.y * y + n.z * z)};
}

// Returns the number of distinct terrains (0 without terrain data), with weights summing to 1.
int s_heightmap_get_surface_type(const s_heightmap* hm, float x, float z, s_surface_weight out[3])
{
    if (!has_terrain(hm)) return 0;
    triangle_pick t = pick_triangle(hm, x, z);
    s_terrain* tp = hm->terrain_types[index_of(hm, t.p.i, t.p.j)];
    s_terrain* tq = hm->terrain_types[index_of(hm, t.q.i, t.q.j)];
    s_terrain* to = hm->terrain_types[index_of(hm, t.o.i, t.o.j)];
    // Corners sharing a terrain pool their weights; for example, when P and O match they get a + g
    // = 1 - b.
    if (tp == tq && tq == to) return out[0] = {tp, 1.0f}, 1;
    if (tp == tq) return out[0] = {tp, t.a + t.b}, out[1] = {to, t.g}, 2;
    if (tp == to) return out[0] = {tp, 1.0f - t.b}, out[1] = {tq, t.b}, 2;
    if (tq == to) return out[0] = {tp, t.a}, out[1] = {to, 1.0f - t.a}, 2;
    out[0] = {tp, t.a}, out[1] = {tq, t.b}, out[2] = {to, t.g};
    return 3;
}

s_terrain* s_heightmap_get_max_surface_type(const s_heightmap* hm, float x, float z)
{
    s_surface_weight w[3];
    int n = s_heightmap_get_surface_type(hm, x, z, w);
    if (n == 0) return nullptr;
    int best = 0;
    for (int k = 1; k < n; ++k)
        if (w[k].weight >= w[best].weight) best = k;
    return w[best].terrain;
}

void s_heightmap_get_dimensions(const s_heightmap* hm, float* width, float* length)
{
    *width = hm->width, *length = hm->length;
}

void s_heightmap_get_play_dimensions(const s_heightmap* hm, float* width, float* length)
{
    *width = hm->play_width, *length = hm->play_length;
}

void s_heightmap_get_divisions(const s_heightmap* hm, int* nx, int* nz) { *nx = hm->nx, *nz = hm->nz; }

float s_heightmap_get_angle(const s_heightmap* hm) { return hm->angle; }

float s_heightmap_get_base_height(const s_heightmap* hm, float d)
{
    // Course-plane drop at distance d, minus the height of grey level base_height_value. For
    // example, at 45°, d = 10, base 127 and scale 1, this gives -10 - 0.498 ≈ -10.498.
    return -d * tan_angle(hm) - float(hm->base_height_value) / 255.0f * hm->elev_scale;
}

float s_heightmap_get_max_height(const s_heightmap* hm, float d)
{
    // Grey 0 maps to the base height, so grey 255 is one elev_scale above it.
    return s_heightmap_get_base_height(hm, d) + hm->elev_scale;
}

bool s_heightmap_has_elevations(const s_heightmap* hm) { return hm && has_grid(hm); }

const std::vector<float>& s_heightmap_get_height_array(const s_heightmap* hm) { return hm->elevations; }
const std::vector<s_terrain*>& s_heightmap_get_terrain_data(const s_heightmap* hm) { return hm->terrain_types; }
const std::vector<vector>& s_heightmap_get_normals(const s_heightmap* hm) { return hm->normals; }
const std::vector<std::uint8_t>& s_heightmap_get_gl_array(const s_heightmap* hm) { return hm->vertex_array; }

void s_heightmap_get_octree_bounds(const s_heightmap* hm, point* centre, float* half_size)
{
    // The box is centred at mid-length, halfway between the base and maximum heights there.
    float mid = hm->length / 2;
    float top = s_heightmap_get_max_height(hm, mid), bottom = s_heightmap_get_base_height(hm, mid);
    *centre = {hm->width / 2, (top + bottom) / 2, -mid};
    *half_size = std::max({hm->width, hm->length, std::fabs(top + bottom)});
}

// ---- Loading ----

bool s_heightmap_load_elevation(s_heightmap* hm, const std::string& path)
{
    // A zero scale flattens every bump and makes the bitmap unwritable.
    if (!(hm->elev_scale != 0) || !std::isfinite(hm->elev_scale))
        return s_script_set_error_msg("elev_scale must be a non-zero number"), false;
    // Stored as absolute so that writes made later still reach this course file.
    std::string file = absolute_path(path);
    std::unique_ptr<image_t> img = image_load(file.c_str());
    if (!img) return s_script_set_error_msg("couldn't load %s", path.c_str()), false;
    // The first value is the course's total drop over its length.
    elevation_params params{tan_angle(hm) * hm->length, hm->base_height_value, hm->elev_scale};
    std::vector<float> elev;
    std::string message;
    if (!elevation_grid_from_image(*img, params, elev, message))
        return s_script_set_error_msg("%s", message.c_str()), false;
    int nx = img->width, nz = img->height;

    // New data arrives un-mirrored; bring the old grids back to that layout first.
    if (hm->mirrored) s_heightmap_mirror(hm);
    // Terrain of a different size cannot match and is dropped; same-sized terrain is kept, already
    // un-mirrored by the previous step. The mirrored flag ends up false after this.
    if (nx != hm->nx || nz != hm->nz) hm->terrain_types.clear();
    hm->elevations = std::move(elev);
    // Placeholder normals already match the grid size, so init_gl_array will not recompute them;
    // s_heightmap_calc_normals must run to get real ones.
    hm->normals.assign(hm->elevations.size(), vector{0, 1, 0});
    hm->nx = nx, hm->nz = nz;
    hm->elevation_file = file;
    // The old vertex array no longer matches the grid.
    release_gl_array(hm);
    s_heightmap_invalidate_height_cache(hm);
    return true;
}

bool s_heightmap_load_terrain(s_heightmap* hm, const std::string& path, std::string* message)
{
    // Every failure clears the terrain grid, so has_terrain is false afterwards.
    auto fail = [&](std::string text) {
        hm->terrain_types.clear();
        if (message) *message = std::move(text);
        return false;
    };
    if (!has_grid(hm)) return fail("the elevation bitmap must be loaded before the terrain bitmap");
    std::string file = absolute_path(path);
    std::unique_ptr<image_t> img = image_load(file.c_str());
    if (!img) return fail(zv_asprintf("couldn't load %s", path.c_str()));
    const s_terrain_palette* palette = s_terrain_palette_get_fixed();
    // Uses the exact palette colour when it exists, otherwise the nearest one; without a palette
    // every cell gets null.
    auto lookup = [palette](int r, int g, int b) -> s_terrain* {
        if (!palette) return nullptr;
        s_terrain* t = s_terrain_palette_get_mapping(palette, r, g, b);
        return t ? t : s_terrain_palette_get_nearest_mapping(palette, r, g, b);
    };
    std::vector<s_terrain*> grid;
    std::string error;
    // The mirrored flag is passed so that terrain lines up with the grid as currently laid out;
    // the callback handles pending Tcl events without waiting.
    if (!terrain_grid_from_image(*img, hm->nx, hm->nz, hm->mirrored, lookup,
                                 [] { Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS); }, grid, error))
        return fail(error);
    hm->terrain_types = std::move(grid);
    hm->terrain_file = file;
    return true;
}

void s_heightmap_calc_normals(s_heightmap* hm)
{
    if (!has_grid(hm)) return;
    // Resizing makes the normals match the grid, which the other normal checks test.
    hm->normals.resize(hm->elevations.size());
    for (int j = 0; j < hm->nz; ++j)
        for (int i = 0; i < hm->nx; ++i) hm->normals[index_of(hm, i, j)] = vertex_normal(hm, i, j);
}

void s_heightmap_update_normals(s_heightmap* hm, int i0, int j0, int i1, int j1)
{
    if (!has_grid(hm)) return;
    // Clamps the inclusive rectangle to the grid.
    i0 = std::max(i0, 0), j0 = std::max(j0, 0);
    i1 = std::min(i1, hm->nx - 1), j1 = std::min(j1, hm->nz - 1);
    // The vertex array is patched only when it exists at the current grid size.
    bool patch = hm->vertex_array.size() == hm->elevations.size() * size_t(hm->vertex_stride);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            // Only vertices inside the rectangle are recomputed, so after an edit the rectangle
            // must also cover the neighbours that share triangles with edited vertices.
            hm->normals[index_of(hm, i, j)] = vertex_normal(hm, i, j);
            if (patch) write_vertex(hm, i, j);
        }
    }
}

void s_heightmap_init_gl_array(s_heightmap* hm)
{
    release_gl_array(hm);
    bool multitexture = have_multitexture();
    bool want_transitions = getparam_use_textured_terrain_transitions();
    // agp needs everything that textured transitions need, so in effect textured_transitions
    // equals want_transitions && multitexture.
    bool agp = multitexture && have_vertex_array_range() && want_transitions && getparam_use_var();
    hm->textured_transitions = agp || (want_transitions && multitexture);
    if (hm->textured_transitions) {
        // Eight index buffers with transitions and two without; these are capacity hints only.
        hm->index_buffers.assign(8, {});
        hm->index_buffers[0].reserve(65535);
        for (size_t k = 1; k < 8; ++k) hm->index_buffers[k].reserve(8192);
    } else {
        hm->index_buffers.assign(2, {});
        hm->index_buffers[0].reserve(65535);
        hm->index_buffers[1].reserve(65536);
    }
    // 24 bytes is six floats; 28 adds the four colour bytes written by write_vertex.
    hm->vertex_stride = hm->textured_transitions ? 24 : 28;
    if (agp) {
        // Card memory would be taken here; this renderer keeps the array in
        // ordinary memory, which every driver can draw from.
        print_warning(10, "Failed to allocate AGP memory.");
    }
    // The array always lives in ordinary memory.
    hm->in_agp_memory = false;
    if (!has_grid(hm)) return;
    // Normals are built only when their size does not match the grid.
    if (hm->normals.size() != hm->elevations.size()) s_heightmap_calc_normals(hm);
    hm->vertex_array.assign(hm->elevations.size() * size_t(hm->vertex_stride), 0);
    for (int j = 0; j < hm->nz; ++j)
        for (int i = 0; i < hm->nx; ++i) write_vertex(hm, i, j);
}

void s_heightmap_mirror(s_heightmap* hm)
{
    if (!has_grid(hm)) {
        // Without a grid only the flag toggles, and load_elevation then toggles it back.
        hm->mirrored = !hm->mirrored;
        return;
    }
    bool terrain = has_terrain(hm);
    bool normals = hm->normals.size() == hm->elevations.size();
    for (int j = 0; j < hm->nz; ++j) {
        // Swaps columns i and nx-1-i; reflecting across x negates the normals' x part.
        for (int i = 0; i < hm->nx / 2; ++i) {
            size_t a = index_of(hm, i, j), b = index_of(hm, hm->nx - 1 - i, j);
            std::swap(hm->elevations[a], hm->elevations[b]);
            if (terrain) std::swap(hm->terrain_types[a], hm->terrain_types[b]);
            if (normals) {
                std::swap(hm->normals[a], hm->normals[b]);
                hm->normals[a].x = -hm->normals[a].x;
                hm->normals[b].x = -hm->normals[b].x;
            }
        }
        // The middle column of an odd grid stays, but its normal turns with the course.
        if (normals && hm->nx % 2 == 1) {
            vector& n = hm->normals[index_of(hm, hm->nx / 2, j)];
            n.x = -n.x;
        }
    }
    hm->mirrored = !hm->mirrored;
    s_heightmap_invalidate_height_cache(hm);
    // The vertex array is rebuilt only if it had been built before.
    if (!hm->vertex_array.empty()) s_heightmap_init_gl_array(hm);
}

void s_heightmap_reset(s_heightmap* hm)
{
    hm->elevations.clear();
    hm->normals.clear();
    hm->terrain_types.clear();
    hm->elevation_file.clear();
    hm->terrain_file.clear();
    hm->elev_scale = 1.0f;
    hm->width = 50.0f, hm->length = 130.0f;
    hm->play_width = 50.0f, hm->play_length = 130.0f;
    hm->angle = 24.0f;
    // -1 makes has_grid false until an elevation bitmap loads.
    hm->nx = hm->nz = -1;
    hm->base_height_value = 127;
    hm->mirrored = false;
    s_heightmap_invalidate_height_cache(hm);
    s_heightmap_reset_quadtree(hm);
    // The drawing code owns the client-array state and disables it when it stops drawing.
    release_gl_array(hm);
}

void s_heightmap_invalidate_height_cache(s_heightmap* hm) { hm->height_cache_valid = false; }

// ---- Editing ----

void s_heightmap_adjust_elevation(s_heightmap* hm, int i, int j, float delta)
{
    if (!has_grid(hm) || i < 0 || j < 0 || i >= hm->nx || j >= hm->nz) return;
    // Course-plane drop at row j; for example, j = 10, nz = 100, length 130 and angle 24° give
    // about 5.79.
    float plane = float(j) / float(hm->nz) * hm->length * tan_angle(hm);
    float base = float(hm->base_height_value);
    // lo and hi are the heights grey 0 and grey 255 stand for on this row; with base 127 and scale
    // 1 they are about -0.498 and 0.502, minus the plane drop.
    float lo = hm->elev_scale * (0.0f - base) / 255.0f - plane;
    float hi = hm->elev_scale * (255.0f - base) / 255.0f - plane;
    if (lo > hi) std::swap(lo, hi);  // a negative scale turns the range round
    float& e = hm->elevations[index_of(hm, i, j)];
    e = std::clamp(e + delta, lo, hi);
    // The quadtree copy is kept in step with the grid.
    course_quadtree_set_height(hm->quadtree.get(), i, j, e);
    s_heightmap_invalidate_height_cache(hm);
    // Only the position is refreshed; normals stay stale until s_heightmap_update_normals runs.
    if (hm->vertex_array.size() == hm->elevations.size() * size_t(hm->vertex_stride)) write_vertex(hm, i, j);
}

void s_heightmap_set_terrain(s_heightmap* hm, s_terrain* terrain, int i, int j)
{
    if (!has_terrain(hm) || i < 0 || j < 0 || i >= hm->nx || j >= hm->nz) {
        print_warning(10, "Attempt to set terrain data out of range");
        return;
    }
    hm->terrain_types[index_of(hm, i, j)] = terrain;
    // A null terrain is stored in the quadtree as -1.
    course_quadtree_set_terrain(hm->quadtree.get(), i, j, terrain ? s_terrain_get_number(terrain) : -1);
}

float s_heightmap_get_elevation(const s_heightmap* hm, int i, int j)
{
    if (!has_grid(hm) || i < 0 || j < 0 || i >= hm->nx || j >= hm->nz) return 0;
    return hm->elevations[index_of(hm, i, j)];
}

float s_heightmap_get_elevation_relative_to_course_plane(const s_heightmap* hm, int i, int j)
{
    // Adds back the course-plane drop for row j.
    return s_heightmap_get_elevation(hm, i, j) + tan_angle(hm) * hm->length * float(j) / float(hm->nz);
}

int s_heightmap_get_heightmap_val(const s_heightmap* hm, int i, int j)
{
    if (hm->elev_scale == 0) return hm->base_height_value;
    float rel = s_heightmap_get_elevation_relative_to_course_plane(hm, i, j);
    // Rounds to the nearest grey level; for example, rel 0.25 with scale 1 and base 127 gives
    // floor(191.25) = 191.
    return int(std::floor(rel / hm->elev_scale * 255.0f + float(hm->base_height_value) + 0.5f));
}

bool s_heightmap_write_heightmap(const s_heightmap* hm)
{
    if (!has_grid(hm) || hm->elevation_file.empty()) {
        print_warning(1, "No elevation bitmap to write");
        return false;
    }
    if (hm->elev_scale == 0 || !std::isfinite(hm->elev_scale)) {
        print_warning(1, "Cannot write %s: elev_scale is 0", hm->elevation_file.c_str());
        return false;
    }
    return write_png_replacing(hm->elevation_file, hm->nx, hm->nz, [hm](int r, int k, std::uint8_t rgb[3]) {
        // Out-of-range levels are clamped, and the grey level goes to all three channels.
        int v = std::clamp(s_heightmap_get_heightmap_val(hm, source_column(hm, k), r), 0, 255);
        rgb[0] = rgb[1] = rgb[2] = std::uint8_t(v);
    });
}

bool s_heightmap_write_terrain_data(const s_heightmap* hm)
{
    if (!has_terrain(hm) || hm->terrain_file.empty()) {
        print_warning(1, "No terrain bitmap to write");
        return false;
    }
    return write_png_replacing(hm->terrain_file, hm->nx, hm->nz, [hm](int r, int k, std::uint8_t rgb[3]) {
        // A terrain without a colour is written black.
        std::uint32_t c = s_terrain_get_colour(hm->terrain_types[index_of(hm, source_column(hm, k), r)]);
        // The colour is unpacked with red in the low byte, then green, then blue.
        rgb[0] = std::uint8_t(c & 0xFF), rgb[1] = std::uint8_t((c >> 8) & 0xFF), rgb[2] = std::uint8_t(c >> 16);
    });
}

// ---- Class ----

s_class* s_heightmap_get_class() { return g_class; }

void s_heightmap_register_class()
{
    // Registered as a subclass of the object class.
    s_class_def<s_heightmap> def("s_heightmap", "heightmap class", s_object_get_class());
    define_properties(def)
        .method("load_elevation", "loads elevation data from the specified bitmap", "",
                {{s_type::filename, 1, "bitmap"}},
                [](s_heightmap& h, s_cmd& cmd) { return s_heightmap_load_elevation(&h, s_cmd_get_filename(cmd, 0)); })
        .method("load_terrain", "loads terrain data from the specified bitmap", "",
                {{s_type::filename, 1, "bitmap"}}, [](s_heightmap& h, s_cmd& cmd) {
                    std::string message;
                    // The message from the load becomes the script error.
                    if (s_heightmap_load_terrain(&h, s_cmd_get_filename(cmd, 0), &message)) return true;
                    s_script_set_error_msg("%s", message.c_str());
                    return false;
                });
    // Queries through s_heightmap_get_class return null until this line runs.
    g_class = def.register_class();
}
