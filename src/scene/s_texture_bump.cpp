/*
 * Turns a height image into a normal-map texture whose mipmap levels are built here rather than by
 * GLU. s_texture_bump::load reuses the base class's path, repeat and wrap helpers, converts level
 * 0 from the height field with the current scale, then halves it level by level down to 1×1,
 * uploading each as BGRA bytes. Changing the scale reloads the stored file so the texture follows
 * it.
 */
#include "scene/s_texture_bump.h"

#include "core/debug.h"
#include "objsys/s_class.h"
#include "scene/gl_caps.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

s_class* g_class = nullptr;

// Maps a component in [-1, 1] to a byte: 0 becomes 128, 1 becomes 255.
std::uint8_t encode(float v) { return static_cast<std::uint8_t>(static_cast<int>(v * 127.0f + 128.0f)); }

float decode(std::uint8_t b) { return static_cast<float>(b) / 127.0f - 1.0f; }

void upload_level(int level, const normal_map_level& l)
{
    // Texels are stored blue, green, red, alpha, which matches GL_BGRA byte order.
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, l.width, l.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 l.texels.data());
}

} // namespace

// Also false for zero and negatives; 8 passes because 8 & 7 is 0.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

normal_map_level height_field_to_normal_map(const image_t& img, float scale)
{
    normal_map_level out;
    out.width = img.width;
    out.height = img.height;
    out.texels.resize(std::size_t(out.width) * out.height * 4);
    // Reads the first byte of a pixel as height in [0, 1]. The modulo wraps the right and bottom
    // neighbours to column 0 and row 0, so edges are treated as tiling.
    auto h = [&](int x, int y) { return img.row(y % out.height)[std::size_t(x % out.width) * img.bpp] / 255.0f; };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float dx = scale * (h(x, y) - h(x + 1, y));
            float dy = scale * (h(x, y) - h(x, y + 1));
            // Forward differences give the normal (dy, -dx, 1) normalised by l; a flat area gives
            // dx = dy = 0 and the texel blue 255, green 128, red 128.
            float l = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            std::uint8_t* t = &out.texels[(std::size_t(y) * out.width + x) * 4];
            t[0] = encode(l);        // blue
            t[1] = encode(-dx * l);  // green
            t[2] = encode(dy * l);   // red
            t[3] = 255;
        }
    }
    return out;
}

normal_map_level downsample_normal_map(const normal_map_level& prev)
{
    normal_map_level out;
    // Each side halves but stays at least 1: 8×2 becomes 4×1, then 2×1, then 1×1.
    out.width = std::max(1, prev.width / 2);
    out.height = std::max(1, prev.height / 2);
    out.texels.resize(std::size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float s[3] = {0, 0, 0};  // red, green, blue
            for (int k = 0; k < 4; ++k) {
                // Each output texel averages its 2×2 source block; when a side has length 1, the
                // modulo reuses the single row or column.
                int sx = (2 * x + (k & 1)) % prev.width;
                int sy = (2 * y + (k >> 1)) % prev.height;
                const std::uint8_t* t = &prev.texels[(std::size_t(sy) * prev.width + sx) * 4];
                float w = t[3] / 255.0f;
                s[0] += decode(t[2]) * w;
                s[1] += decode(t[1]) * w;
                s[2] += decode(t[0]) * w;
            }
            // Sources are weighted by alpha, so near-agreeing full-alpha normals sum to about
            // length 4, while diverging normals sum to less.
            float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            float n[3] = {0, 0, 1};
            // A zero sum falls back to the straight-up normal (0, 0, 1).
            if (len > 0)
                for (int i = 0; i < 3; ++i) n[i] = s[i] / len;
            std::uint8_t* t = &out.texels[(std::size_t(y) * out.width + x) * 4];
            t[0] = encode(n[2]);
            t[1] = encode(n[1]);
            t[2] = encode(n[0]);
            // Alpha records how much the four normals agreed: length 4 or more gives 255 (the
            // cap), length 2 gives 127.
            t[3] = static_cast<std::uint8_t>(std::min(255.0f, 255.0f * len / 4.0f));
        }
    }
    return out;
}

bool s_texture_bump::load(const std::string& file, bool rep)
{
    // Without bump-map support the call reports success but leaves the texture as it was.
    if (!have_bump_map_support()) return true;
    print_debug(DEBUG_TEXTURE, "Loading bumpmap texture from file: %s", file.c_str());
    // A changed scale forces a rebuild even for the same file and flag.
    if (is_same_load(file, rep) && scale == loaded_scale) return true;
    std::unique_ptr<image_t> img = image_load(resolve_path(file).c_str());
    if (!img) {
        print_warning(10, "couldn't load image %s", file.c_str());
        return false;
    }
    // Checked before unload, so a rejected image keeps the previous texture.
    if (!is_power_of_two(img->width) || !is_power_of_two(img->height)) {
        print_warning(10, "Bump-map texture dimensions must be a power of two.");
        return false;
    }
    unload();
    filename = file;
    repeatable = rep;
    glGenTextures(1, &gl_name);
    glBindTexture(GL_TEXTURE_2D, gl_name);
    GLint wrap = new_texture_wrap_mode(rep);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    s_texture_limit_image_size(img, file);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    normal_map_level level = height_field_to_normal_map(*img, scale);
    // The height image is not needed once level 0 exists.
    img.reset();
    size = {level.width, level.height};
    upload_level(0, level);
    // Runs until both sides are 1, so every level down to 1×1 is uploaded.
    for (int n = 1; level.width > 1 || level.height > 1; ++n) {
        level = downsample_normal_map(level);
        upload_level(n, level);
    }
    // Recorded only after a successful build, so a failed load does not block a retry with the
    // same scale.
    loaded_scale = scale;
    return true;
}

void s_texture_bump_set_scale(s_texture_bump* texture, float scale)
{
    // The scale is stored even when nothing is loaded, and takes effect on the next load.
    texture->scale = scale;
    if (!texture->filename.empty()) {
        std::string file = texture->filename;
        texture->load(file, texture->repeatable);  // keeps the directory it was found in
    }
}

s_class* s_texture_bump_get_class() { return g_class; }

void s_texture_bump_register_class()
{
    // The scale setter reloads through s_texture_bump_set_scale, so a script write rebuilds a
    // loaded texture immediately.
    g_class = s_class_def<s_texture_bump>("s_texture_bump", "Bump-map texture", s_texture_get_class())
                  .property<s_type::scalar>(
                      "scale", "scale of bump-map", s_access::rw, [](s_texture_bump& t) { return t.scale; },
                      [](s_texture_bump& t, const float& v) {
                          s_texture_bump_set_scale(&t, v);
                          return true;
                      })
                  .register_class();
}
