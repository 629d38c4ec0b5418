/*
 * Loads image files into OpenGL 2D textures owned by scriptable s_texture objects, and registers
 * that class's script properties and methods. s_texture_load records the process's current
 * directory, then load resolves the file against it, skips a repeat of the current load, loads the
 * image, and only then replaces the old GL texture with a new mipmapped one.
 * s_texture_delete_all_textures and s_texture_reload_all walk the script object hierarchy to drop
 * and rebuild every texture's GL name. The largest texture side comes from the context unless a
 * test override is set.
 */
#include "scene/s_texture.h"

#include <GL/glx.h>

#include "core/debug.h"
#include "config/game_config.h"
#include "objsys/s_class.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/image.h"

#include <GL/glu.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Set by s_texture_register_class; until then both hierarchy walks do nothing, and walk_textures
// matches objects against it.
s_class* g_class = nullptr;
// Positive values replace the context's GL_MAX_TEXTURE_SIZE; zero or less means use the real
// value.
int g_max_size_override = 0;

std::string current_directory()
{
    // getcwd fails with ERANGE when the buffer is too short, so the loop doubles the buffer from
    // 256 bytes until the path fits.
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) handle_system_error(1, "getcwd failed");
        buf.resize(buf.size() * 2);
    }
}


// Children before their container, so a texture container is reached after its textures.
template <class F>
void walk_textures(s_object* obj, F&& fn)
{
    // Recursion goes through containers only, so a texture that is not a container has no children
    // visited.
    if (!obj) return;
    if (s_container* c = obj->as_container())
        for (s_object* child : c->get_children()) walk_textures(child, fn);
    if (s_object_is_a(obj, g_class)) fn(static_cast<s_texture*>(obj));
}

bool set_filename_property(s_texture& t, const std::string& file)
{
    // An empty name is the script's way to clear the texture; it counts as success.
    if (file.empty()) {
        s_texture_unload(&t);
        return true;
    }
    // Goes through s_texture_load, so the current directory is recorded again and the existing
    // repeatable flag is kept.
    if (!s_texture_load(&t, file, t.repeatable)) {
        s_script_set_error_msg("couldn't load image '%s'", file.c_str());
        return false;
    }
    return true;
}

} // namespace

// Scales the image to size × size when either side exceeds the context's limit.
void s_texture_limit_image_size(std::unique_ptr<image_t>& img, const std::string& file)
{
    int max = s_texture_max_size();
    // No context or an unset limit can report 0, which skips scaling. Otherwise the result is
    // always square: a 4096×1024 image with a limit of 2048 becomes 2048×2048.
    if (max <= 0 || (img->width <= max && img->height <= max)) return;
    print_debug(DEBUG_TEXTURE, "Texture `%s' too large -- scaling to maximum allowed size", file.c_str());
    auto scaled = image_create(static_cast<unsigned>(max), static_cast<unsigned>(max), img->bpp);
    if (!scaled) zv_out_of_memory();
    // Only 3 bytes per pixel means RGB; every other depth is treated as RGBA.
    GLenum format = img->bpp == 3 ? GL_RGB : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gluScaleImage(format, img->width, img->height, GL_UNSIGNED_BYTE, img->data.data(), max, max,
                  GL_UNSIGNED_BYTE, scaled->data.data());
    img = std::move(scaled);
}

GLint texture_min_filter_for(int mipmap_type)
{
    // Value 3 and any unlisted value fall to the default case.
    switch (mipmap_type) {
    case 0: return GL_NEAREST;
    case 1: return GL_LINEAR;
    case 2: return GL_NEAREST_MIPMAP_NEAREST;
    case 4: return GL_NEAREST_MIPMAP_LINEAR;
    case 5: return GL_LINEAR_MIPMAP_LINEAR;
    default: return GL_LINEAR_MIPMAP_NEAREST;
    }
}

int s_texture_max_size()
{
    if (g_max_size_override > 0) return g_max_size_override;
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    return max;
}

void s_texture_set_max_size_override(int size) { g_max_size_override = size; }

std::string s_texture::resolve_path(const std::string& file) const
{
    // Absolute paths and textures with no recorded directory are used as given; "a.png" with
    // directory "/data" becomes "/data/a.png".
    if (file.empty() || file[0] == '/' || working_directory.empty()) return file;
    return working_directory + "/" + file;
}

bool s_texture::is_same_load(const std::string& file, bool rep) const
{
    // An empty stored name never matches, and reload_flag forces the full work even for an
    // identical file and flag.
    return !reload_flag && !filename.empty() && filename == file && repeatable == rep;
}

GLint s_texture::new_texture_wrap_mode(bool rep) const
{
    if (rep) return GL_REPEAT;
    // GL_CLAMP_TO_EDGE is used only when the extension is reported; otherwise plain GL_CLAMP.
    return have_texture_edge_clamp_ext() ? GL_CLAMP_TO_EDGE : GL_CLAMP;
}

namespace {

// True when no texel of the image lets an alpha test through less than fully.
bool all_alpha_opaque(const image_t& img)
{
    // Only 4-byte pixels carry alpha (byte 3 of each); any other depth counts as opaque.
    if (img.bpp != 4) return true;
    for (int r = 0; r < img.height; ++r) {
        const std::uint8_t* p = img.row(r);
        for (int x = 0; x < img.width; ++x)
            if (p[x * 4 + 3] != 255) return false;
    }
    return true;
}

} // namespace

bool s_texture::load(const std::string& file, bool rep)
{
    print_debug(DEBUG_TEXTURE, "Loading texture from file: %s", file.c_str());
    // This check comes before the context check, so repeating the current load succeeds even with
    // no context.
    if (is_same_load(file, rep)) return true;
    // Textures live in the window's OpenGL context; without one GL calls crash.
    if (!glXGetCurrentContext()) {
        print_warning(10, "couldn't load texture %s: no OpenGL context", file.c_str());
        return false;
    }
    // The image is read before unload, so a missing or unreadable file leaves the previous texture
    // and name in place.
    std::unique_ptr<image_t> img = image_load(resolve_path(file).c_str());
    if (!img) {
        print_warning(10, "couldn't load image %s", file.c_str());
        return false;
    }
    // unload clears filename, so the new name and flag must be stored after it.
    unload();
    filename = file;
    repeatable = rep;
    glGenTextures(1, &gl_name);
    glBindTexture(GL_TEXTURE_2D, gl_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint wrap = new_texture_wrap_mode(rep);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture_min_filter_for(getparam_mipmap_type()));
    // Scaling happens before size and opacity are taken, so both describe the image actually
    // uploaded.
    s_texture_limit_image_size(img, file);
    size = {img->width, img->height};
    GLenum format = img->bpp == 3 ? GL_RGB : GL_RGBA;
    opaque = all_alpha_opaque(*img);
    // Builds and uploads every mipmap level from the (possibly scaled) image in one call.
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), img->width, img->height, format,
                      GL_UNSIGNED_BYTE, img->data.data());
    return true;
}

void s_texture::reload()
{
    // Without a recorded directory, a texture that was never loaded through s_texture_load, or was
    // destroyed, is not rebuilt.
    if (working_directory.empty() || filename.empty()) return;
    // filename is passed by reference into load, whose unload would clear it before it is read.
    std::string file = filename;  // load replaces the stored name
    load(file, repeatable);
}

void s_texture::unload()
{
    // The working directory is kept, so a later s_texture_load or reload is still possible; a
    // reload after unload does nothing because the name is gone.
    if (gl_name) glDeleteTextures(1, &gl_name);
    gl_name = 0;
    size = {0, 0};
    opaque = false;
    filename.clear();
}

void s_texture::bind() { glBindTexture(GL_TEXTURE_2D, gl_name); }

GLuint s_texture::get_binding() { return gl_name; }

void s_texture::set_repeatable(bool rep)
{
    // Stored first, so a texture with no GL name still applies the flag on its next load.
    repeatable = rep;
    if (!gl_name) return;
    // Plain clamp, not clamp-to-edge, as for every texture switched after
    // loading; it may show darker edges on such textures.
    glBindTexture(GL_TEXTURE_2D, gl_name);
    GLint wrap = rep ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void s_texture::on_destroy()
{
    // Clearing the directory as well makes any later reload a no-op.
    unload();
    working_directory.clear();
    s_object::on_destroy();
}

bool s_texture_load(s_texture* texture, const std::string& file, bool repeatable)
{
    // The directory is captured on every call, so relative names are resolved against wherever the
    // process was at that call.
    texture->working_directory = current_directory();
    return texture->load(file, repeatable);
}

void s_texture_reload(s_texture* texture)
{
    // Forces is_same_load to be false for this one call, then clears it so ordinary loads skip
    // again.
    texture->reload_flag = true;
    texture->reload();
    texture->reload_flag = false;
}

void s_texture_unload(s_texture* texture) { texture->unload(); }
void s_texture_bind(s_texture* texture) { texture->bind(); }
GLuint s_texture_get_binding(s_texture* texture) { return texture->get_binding(); }
void s_texture_set_repeatable(s_texture* texture, bool repeatable) { texture->set_repeatable(repeatable); }

void s_texture_get_size(const s_texture* texture, int* width, int* height)
{
    *width = texture->size[0];
    *height = texture->size[1];
}

void s_texture_reload_all()
{
    // Nothing happens before the class is registered or before scripting has a root.
    if (!g_class || !s_script_is_initialised()) return;
    walk_textures(s_script_get_root(), [](s_texture* t) { s_texture_reload(t); });
}

void s_texture_delete_all_textures()
{
    if (!g_class || !s_script_is_initialised()) return;
    // Filename, directory, size and opacity are kept so that s_texture_reload_all can rebuild the
    // texture afterwards.
    walk_textures(s_script_get_root(), [](s_texture* t) {
        if (t->gl_name) glDeleteTextures(1, &t->gl_name);
        t->gl_name = 0;
    });
}

bool s_texture_create_spheremap(s_texture* texture, const std::string& output, const std::string& top,
                                const std::string& bottom, const std::string& left, const std::string& right,
                                const std::string& front, const std::string& back)
{
    // All six faces must load; the first failure returns false before anything is written. The
    // paths are used as given, not against the recorded directory.
    const std::string* names[6] = {&top, &bottom, &left, &right, &front, &back};
    std::unique_ptr<image_t> faces[6];
    const image_t* face_ptrs[6] = {};
    for (int i = 0; i < 6; ++i) {
        faces[i] = image_load(names[i]->c_str());
        if (!faces[i]) {
            print_warning(10, "couldn't load spheremap images");
            return false;
        }
        face_ptrs[i] = faces[i].get();
    }
    // The faces are passed in the order top, bottom, left, right, front, back; the texture
    // argument is not used.
    return WriteSpheremap(output.c_str(), face_ptrs);
}

s_class* s_texture_get_class() { return g_class; }

void s_texture_register_class()
{
    using T = s_texture;
    // Both writable properties go through the same functions as native code, so script writes get
    // the same load, unload and rewrap behaviour.
    g_class =
        s_class_def<T>("s_texture", "A texture", s_object_get_class())
            .property<s_type::filename>(
                "filename", "Texture file name", s_access::rw, [](T& t) { return t.filename; },
                set_filename_property)
            .member("working_directory", "Working directory at time of texture load", s_type::filename,
                    &T::working_directory, s_access::r)
            .property<s_type::boolean>(
                "repeatable", "Is the texture repeatable?", s_access::rw, [](T& t) { return t.repeatable; },
                [](T& t, const bool& v) {
                    s_texture_set_repeatable(&t, v);
                    return true;
                })
            .property<s_type::integer>("binding", "Texture binding from gl", s_access::r,
                                       [](T& t) { return static_cast<int>(s_texture_get_binding(&t)); }, nullptr)
            .property<s_type::integer_list>(
                "size", "size of texture", s_access::r,
                [](T& t) { return std::vector<int>{t.size[0], t.size[1]}; }, nullptr, 2)
            .method("load", "Load a texture file", "True if load succeeds, False otherwise",
                    {{s_type::filename, 1, "filename"}, {s_type::boolean, 1, "repeatable"}},
                    [](T& t, s_cmd& cmd) {
                        // Argument 0 is the file name and 1 the repeatable flag; the script result
                        // is load's success.
                        s_cmd_put_bool(cmd, s_texture_load(&t, s_cmd_get_filename(cmd, 0), s_cmd_get_bool(cmd, 1)));
                        return true;
                    })
            .method("reload", "Reload the texture", "True", {},
                    [](T& t, s_cmd& cmd) {
                        s_texture_reload(&t);
                        s_cmd_put_bool(cmd, true);
                        return true;
                    })
            .method("unload", "Free up memory used by texture", "True", {},
                    [](T& t, s_cmd& cmd) {
                        s_texture_unload(&t);
                        s_cmd_put_bool(cmd, true);
                        return true;
                    })
            .method("create_spheremap", "Create a sphere map from six cube faces (image files)",
                    "True if load succeeds, False otherwise",
                    {{s_type::filename, 1, "filename"},
                     {s_type::filename, 1, "top"},
                     {s_type::filename, 1, "bottom"},
                     {s_type::filename, 1, "left"},
                     {s_type::filename, 1, "right"},
                     {s_type::filename, 1, "front"},
                     {s_type::filename, 1, "back"}},
                    [](T& t, s_cmd& cmd) {
                        auto f = [&](int i) { return s_cmd_get_filename(cmd, i); };
                        // Argument 0 is the output file; 1 to 6 are the faces in the order listed
                        // above.
                        s_cmd_put_bool(cmd, s_texture_create_spheremap(&t, f(0), f(1), f(2), f(3), f(4), f(5), f(6)));
                        return true;
                    })
            .register_class();
}
