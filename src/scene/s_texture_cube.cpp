/*
 * Loads six face images into an OpenGL cube map and generates the normalisation cube map used for
 * bump mapping. s_texture_cube::load reads every face before it touches the current texture,
 * rotates four of them, scales any face that is not 128 × 128 and uploads each one to the target
 * at the same index in k_face_targets. For the normalisation map, on_create, load, reload and the
 * size setter all end in s_texture_cube_nml_generate, which fills each face from
 * make_normalize_cube_face and cube_nml_vector. The register functions fill the two class
 * pointers, and the cube class must be registered first because the nml class names it as its
 * parent.
 */
#include "scene/s_texture_cube.h"

#include "core/debug.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/image.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>
#include <memory>

namespace {

// Null until the matching register function runs; the getters below return these as they stand.
s_class* g_cube_class = nullptr;
s_class* g_nml_class = nullptr;

// The side length that load scales every face to.
constexpr int k_face_size = 128;

// GL targets of the faces in file order: top, bottom, left, right, front, back.
const GLenum k_face_targets[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// Uses GL_CLAMP_TO_EDGE when the capability record reports the extension, and GL_CLAMP otherwise.
GLint clamp_mode() { return have_texture_edge_clamp_ext() ? GL_CLAMP_TO_EDGE : GL_CLAMP; }

// Acts on whatever texture is bound to GL_TEXTURE_CUBE_MAP, so callers bind first. The same filter
// is used for minification and magnification, so no mipmap levels are needed.
void set_cube_params(GLint filter)
{
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, clamp_mode());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, clamp_mode());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter);
}

// Adapts the setter to the signature the property binding expects. A refused size comes back as
// false, and the script error is already set.
bool set_size_property(s_texture_cube_nml& t, const int& size) { return s_texture_cube_nml_set_size(&t, size); }

} // namespace

// Entry i goes to the GL target k_face_targets[i], so this order decides which file fills which
// face.
const char* const cube_face_suffixes[6] = {"top.png", "bottom.png", "left.png", "right.png", "front.png", "back.png"};

bool s_texture_cube::load(const std::string& prefix, bool rep)
{
    // Without cube maps this reports success and leaves everything unchanged.
    if (!have_texture_cube_map_ext()) return true;
    print_debug(DEBUG_TEXTURE, "Loading cube texture from file prefix: %s", prefix.c_str());
    if (is_same_load(prefix, rep)) return true;
    // All six faces are read before unload, so a missing face returns false and the texture
    // already loaded stays in place.
    std::unique_ptr<image_t> faces[6];
    std::string names[6];
    for (int i = 0; i < 6; ++i) {
        names[i] = prefix + cube_face_suffixes[i];
        faces[i] = image_load(resolve_path(names[i]).c_str());
        if (!faces[i]) {
            print_warning(10, "couldn't load image %s", names[i].c_str());
            return false;
        }
    }
    // Front and back (indices 4 and 5) are uploaded as read.
    for (int i = 0; i < 4; ++i) ImageRotate180(*faces[i]);  // top, bottom, left, right
    // The old texture is dropped only at this point, once every face has loaded.
    unload();
    filename = prefix;
    repeatable = rep;
    glGenTextures(1, &gl_name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, gl_name);
    // Alignment 4 matches the image record, whose rows are padded to 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    set_cube_params(GL_NEAREST);
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<image_t>& img = faces[i];
        // A bpp of 3 means RGB; any other value is uploaded as RGBA.
        GLenum format = img->bpp == 3 ? GL_RGB : GL_RGBA;
        // Example: a 256 × 64 face is resampled into a new 128 × 128 image with the same bpp, and
        // that image replaces it in faces[i].
        if (img->width != k_face_size || img->height != k_face_size) {
            print_debug(DEBUG_TEXTURE, "Texture `%s' wrong size. Scaling to common cube map size", names[i].c_str());
            auto scaled = image_create(k_face_size, k_face_size, img->bpp);
            if (!scaled) zv_out_of_memory();
            gluScaleImage(format, img->width, img->height, GL_UNSIGNED_BYTE, img->data.data(), k_face_size,
                          k_face_size, GL_UNSIGNED_BYTE, scaled->data.data());
            img = std::move(scaled);
        }
        // Taken from face 0 after scaling, so a successful load records 128 × 128.
        if (i == 0) size = {img->width, img->height};
        glTexImage2D(k_face_targets[i], 0, img->bpp == 3 ? GL_RGB8 : GL_RGBA8, img->width, img->height, 0, format,
                     GL_UNSIGNED_BYTE, img->data.data());
        // Each face is freed as soon as it has been uploaded.
        img.reset();
    }
    return true;
}

void s_texture_cube::bind() { glBindTexture(GL_TEXTURE_CUBE_MAP, gl_name); }

void s_texture_cube::set_repeatable(bool rep) { repeatable = rep; }

void cube_nml_vector(int face, int x, int y, int n, float out[3])
{
    // Maps texel centres into (−1, 1). For n = 4, x = 0 gives 0.5/4·2−1 = −0.75 and x = 3 gives
    // 0.75. Each row of v below belongs to one face, so face must be 0..5.
    float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
    float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
    float v[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
    for (int i = 0; i < 3; ++i) out[i] = v[face][i];
}

std::vector<std::uint8_t> make_normalize_cube_face(int face, int n)
{
    // Three bytes per texel, with rows packed and no padding; this is why generate sets unpack
    // alignment 1.
    std::vector<std::uint8_t> out(std::size_t(n) * n * 3);
    std::size_t k = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            float v[3];
            cube_nml_vector(face, x, y, n, v);
            float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // A component of −1 becomes 1, 0 becomes 128 and 1 becomes 255. A value of 0.5 gives
            // 191.5, which truncates to 191.
            for (float c : v) out[k++] = static_cast<std::uint8_t>(static_cast<int>(c / len * 127.0f + 128.0f));
        }
    }
    return out;
}

const char* cube_nml_size_problem(int size, int max_size)
{
    if (size <= 0) return "size must be positive";
    // size & (size−1) is zero only for powers of two: 64 & 63 = 0, but 48 & 47 = 32.
    if ((size & (size - 1)) != 0) return "size must be a power of 2";
    // A max_size of 0, which the setter passes when cube maps are absent, skips this upper bound.
    if (max_size > 0 && size > max_size) return "size exceeds the largest cube map";
    return "";
}

void s_texture_cube_nml_generate(s_texture_cube_nml* t)
{
    // Both capabilities are required; otherwise the existing texture is left unchanged.
    if (!have_texture_cube_map_ext() || !have_bump_map_support()) return;
    t->unload();
    // The texture holds generated data rather than a file, so there is no file name to reload.
    t->filename.clear();
    t->repeatable = false;
    int n = t->cube_nml_size;
    glGenTextures(1, &t->gl_name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t->gl_name);
    // Linear filtering blends neighbouring vectors between texel centres.
    set_cube_params(GL_LINEAR);
    // A row is 3·n bytes, which is not a multiple of 4 when n = 1, so rows are read packed. The
    // alignment is set back to 4 afterwards, the value load uses.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> pixels = make_normalize_cube_face(face, n);
        // Adding face to POSITIVE_X relies on the six targets being consecutive enum values in +X,
        // −X, +Y, −Y, +Z, −Z order, the same order as the rows in cube_nml_vector.
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGB8, n, n, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    t->size = {n, n};
}

bool s_texture_cube_nml_set_size(s_texture_cube_nml* t, int size)
{
    GLint max = 0;
    if (have_texture_cube_map_ext()) glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max);
    const char* problem = cube_nml_size_problem(size, max);
    // An empty string means the size was accepted.
    if (*problem) {
        s_script_set_error_msg("%s", problem);
        return false;
    }
    // The size is stored before generating, so a later reload uses it even if generation does
    // nothing now.
    t->cube_nml_size = size;
    s_texture_cube_nml_generate(t);
    return true;
}

void s_texture_cube_nml::on_create()
{
    s_texture_cube::on_create();
    // The size is set after the base on_create has run, and only then is the map generated.
    cube_nml_size = 64;
    s_texture_cube_nml_generate(this);
}

// The file name and repeatable flag are ignored; loading always regenerates the map.
bool s_texture_cube_nml::load(const std::string&, bool)
{
    s_texture_cube_nml_generate(this);
    return true;
}

void s_texture_cube_nml::reload() { s_texture_cube_nml_generate(this); }

s_class* s_texture_cube_get_class() { return g_cube_class; }
s_class* s_texture_cube_nml_get_class() { return g_nml_class; }

void s_texture_cube_register_class()
{
    g_cube_class =
        s_class_def<s_texture_cube>("s_texture_cube", "A cube map texture", s_texture_get_class()).register_class();
}

void s_texture_cube_nml_register_class()
{
    // Script writes to cube_nml_size go through set_size_property, so each one is checked and
    // triggers regeneration; reads return the field directly.
    g_nml_class = s_class_def<s_texture_cube_nml>("s_texture_cube_nml",
                                                  "Normalization cube map used for bump-mapping",
                                                  s_texture_cube_get_class())
                      .property<s_type::integer>(
                          "cube_nml_size", "Size of normalization cube map", s_access::rw,
                          [](s_texture_cube_nml& t) { return t.cube_nml_size; }, set_size_property)
                      .register_class();
}
