// Texture objects: OpenGL textures read from PNG files, held by scriptable
// objects (normally children of ":textures").
//
// A texture object owns its GL texture name and remembers how it was made
// (working directory, file name, repeatable flag), so that it can make it
// again after the OpenGL context was lost: the window system calls
// s_texture_delete_all_textures before a new video mode and
// s_texture_reload_all after it. A reload always redoes the work; an ordinary
// load of the same file with the same flag does none. A failed load keeps the
// previous texture and warns (level 10). The GL work needs a current context.
//
// Files are found relative to the working directory recorded by
// s_texture_load, without changing the process's working directory.
// Subclasses (cube maps, the normalisation cube map, bump maps) override the
// virtual operations; native code calls the s_texture_* functions.
#pragma once

#include "objsys/s_object.h"
#include "scene/image.h"

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>

class s_class;

class s_texture : public s_object {
public:
    void on_destroy() override;

    // Makes the texture from file (see the class's rules); true on success.
    virtual bool load(const std::string& file, bool repeatable);
    // Makes the texture again from what was stored (nothing when nothing is).
    virtual void reload();
    // Deletes the GL texture and forgets the file.
    virtual void unload();
    // Binds the texture to its target.
    virtual void bind();
    // The GL texture name (0 when none).
    virtual GLuint get_binding();
    // Stores the flag and applies it to a loaded texture.
    virtual void set_repeatable(bool repeatable);

    GLuint gl_name = 0;
    bool reload_flag = false;          // true only while a reload runs
    std::string working_directory;     // current directory at the last s_texture_load
    std::string filename;              // "" when nothing is loaded
    bool repeatable = false;
    std::array<int, 2> size{};         // width, height of the uploaded level 0
    bool opaque = false;               // every texel of the loaded image has alpha 255

protected:
    // file made absolute against the recorded working directory.
    std::string resolve_path(const std::string& file) const;
    // True when a load of file with repeatable would redo the current texture.
    bool is_same_load(const std::string& file, bool repeatable) const;
    // The wrap mode of a new texture.
    GLint new_texture_wrap_mode(bool repeatable) const;
};

// Records the working directory, then runs the load operation.
bool s_texture_load(s_texture* texture, const std::string& file, bool repeatable);
// Runs the reload operation with the reload flag set.
void s_texture_reload(s_texture* texture);
void s_texture_unload(s_texture* texture);
void s_texture_bind(s_texture* texture);
GLuint s_texture_get_binding(s_texture* texture);
void s_texture_set_repeatable(s_texture* texture, bool repeatable);
void s_texture_get_size(const s_texture* texture, int* width, int* height);

// Reloads every texture object of the hierarchy (children before their container).
void s_texture_reload_all();
// Deletes every texture object's GL texture and clears its GL name, nothing else.
void s_texture_delete_all_textures();

// Writes a sphere map built from six face files to output; the texture is unchanged.
bool s_texture_create_spheremap(s_texture* texture, const std::string& output, const std::string& top,
                                const std::string& bottom, const std::string& left, const std::string& right,
                                const std::string& front, const std::string& back);

// The largest texture side of the context, or the injected value when set.
int s_texture_max_size();

// Scales the image down to the largest square the context takes when either side exceeds it.
void s_texture_limit_image_size(std::unique_ptr<image_t>& img, const std::string& file);
// Test seam: pretends the context's largest texture side is size (0 restores the real value).
void s_texture_set_max_size_override(int size);

// The minification filter for a mipmap_type value (unknown values: linear-mipmap-nearest).
GLint texture_min_filter_for(int mipmap_type);

s_class* s_texture_get_class();
void s_texture_register_class();
