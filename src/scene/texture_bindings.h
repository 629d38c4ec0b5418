// Texture bindings and the texture script commands.
//
// A binding is a name the drawing code knows ("mouse_cursor", "sky_front",
// "splash_screen_tl") that the data scripts point at a texture object, a
// child of ":textures". The binding table, created by init_textures, holds one
// reference on every bound texture, so a bound texture cannot be deleted by
// scripts; rebinding a name moves that reference. init_textures also hooks
// the texture rebuild into the window system's video-mode changes. Drawing
// code calls apply_texture_binding every frame: a hash lookup and a bind.
#pragma once

#include <GL/gl.h>

#include <tcl.h>

class s_texture;

// Creates the binding table and installs the delete/reload hooks of the window system.
void init_textures();

// Loads file into the child name of ":textures" (created as an s_texture when
// missing); warns "Could not load texture %s" (level 10) on failure.
bool load_texture(const char* name, const char* file, bool repeatable);

// The texture object name in ":textures", if any.
bool get_texture(const char* name, s_texture** texture);

// Points binding at the texture object name of ":textures" (moving the reference); false when none.
bool bind_texture(const char* binding, const char* texture_name);

// Removes binding and releases its reference; false when it does not exist.
bool unbind_texture(const char* binding);

// Binds the texture of binding; when there is none, binds 0 to the 2D target and returns false.
bool apply_texture_binding(const char* binding);

// The GL name of the texture of binding, if bound.
bool get_texture_binding(const char* binding, GLuint* gl_name);

// The texture object of binding, if bound (for its size).
bool get_texture_binding_texture(const char* binding, s_texture** texture);

// load_texture (repeatable) then, on success, bind_texture(name, name).
bool load_and_bind_texture(const char* name, const char* file);

// Creates zib_load_texture and zib_bind_texture.
void register_texture_callbacks(Tcl_Interp* interp);

// Removes every binding (releasing the references); for tests.
void reset_texture_bindings();
