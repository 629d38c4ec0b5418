// Screenshots: the whole window saved as "zib%05d.png" in the working directory.
//
// Numbering runs from 0 for the whole run and skips names already taken. Each
// file is created exclusively, so an existing file (or a link planted under
// the next name) is never overwritten or followed; the next number is tried
// instead. Capturing needs the game's OpenGL context; naming and saving do not.
#pragma once

#include "scene/image.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>

// Creates the first free "zib%05d.png" in the working directory, starting at
// *counter and leaving *counter one past the number used. Returns the open
// stream (and the name in *name), or null with a warning when no file could be
// created for a reason other than the name being taken.
std::FILE* create_screenshot_file(int* counter, std::string* name);

// Saves RGB pixels (an image record: bottom row first, rows padded to 4 bytes)
// as a PNG to the stream, which it closes. False with a warning on failure.
bool save_screenshot(std::FILE* stream, const char* name, const image_t& pixels);

// Reads the whole window from the given colour buffer (GL_FRONT: what is on
// screen) as an RGB image record; none when no window is open.
std::unique_ptr<image_t> read_window_pixels(GLenum gl_buffer);

// Captures the window into the next free screenshot name; 0 on success, 1 on failure.
int screenshot();

// Captures the window into path (created or replaced); 0 on success, 1 on failure.
int take_screenshot(const char* path);

// Asks for a screenshot of the next frame: the key handlers call this, and the
// capture happens when that frame is complete, just before it is presented.
// Reading the back buffer then works on every driver (software renderers give
// black for the front buffer).
void request_screenshot();

// True while a requested screenshot has not been taken.
bool screenshot_requested();

// Takes the requested screenshot from the back buffer, if any; called before the buffer swap.
void take_requested_screenshot();
