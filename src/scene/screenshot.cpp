/*
 * Captures the window's pixels with glReadPixels and writes them as PNG files, either under
 * numbered names or to a given path. create_screenshot_file picks the next free name and creates
 * the file exclusively, read_window_pixels copies a colour buffer into an image record, and
 * save_screenshot writes the PNG and closes the stream. screenshot and take_requested_screenshot
 * share g_screenshot_counter, so numbers keep rising across both. The deferred path is split in
 * two: request_screenshot sets a flag, and take_requested_screenshot later reads the back buffer
 * before the swap.
 */
#include "scene/screenshot.h"

#include "core/error_util.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_screenshot_counter = 0;

std::string screenshot_name(int n)
{
    char buf[32];
    // %05d pads to five digits, so 7 gives "zib00007.png"; larger numbers just get more digits.
    std::snprintf(buf, sizeof buf, "zib%05d.png", n);
    return buf;
}

} // namespace

std::FILE* create_screenshot_file(int* counter, std::string* name)
{
    // The counter is incremented even when creation then fails, and the search stops at INT_MAX.
    while (*counter < INT_MAX) {
        *name = screenshot_name((*counter)++);
        // O_EXCL: checking for the name and creating the file are one step.
        int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // If the name is taken, the loop tries the next number; any other open error ends the
        // search.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        std::FILE* fp = ::fdopen(fd, "wb");
        // If the stream cannot be made, the descriptor is closed here.
        if (!fp) ::close(fd);
        if (fp) return fp;
        break;
    }
    print_warning(10, "Failed to write screenshot to %s", name->c_str());
    return nullptr;
}

bool save_screenshot(std::FILE* stream, const char* name, const image_t& pixels)
{
    auto w = openWPNG_stream(stream, name, pixels.width, pixels.height, pixels.bpp);
    if (!w) {
        print_warning(10, "Failed to write screenshot to %s", name);
        return false;
    }
    if (!writeDataPNG(*w, pixels)) return false;
    return closeWPNG(std::move(w));
}

std::unique_ptr<image_t> read_window_pixels(GLenum gl_buffer)
{
    // The whole window, not the last viewport drawn: in split screen that
    // would be only the lower half.
    SDL_Surface* screen = SDL_GetVideoSurface();
    // A missing window or one with a zero side yields no image.
    if (!screen || screen->w <= 0 || screen->h <= 0) return nullptr;
    auto img = image_create(unsigned(screen->w), unsigned(screen->h), 3);
    if (!img) return nullptr;
    // The read buffer and pack alignment are saved here and restored after the read, so the
    // caller's GL state comes back unchanged.
    GLint old_read = 0, old_align = 0;
    glGetIntegerv(GL_READ_BUFFER, &old_read);
    glGetIntegerv(GL_PACK_ALIGNMENT, &old_align);
    glReadBuffer(gl_buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);  // the image record's rows are padded to 4 bytes
    glReadPixels(0, 0, img->width, img->height, GL_RGB, GL_UNSIGNED_BYTE, img->data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, old_align);
    glReadBuffer(GLenum(old_read));
    return img;
}

int screenshot()
{
    std::string name;
    std::FILE* fp = create_screenshot_file(&g_screenshot_counter, &name);
    if (!fp) return 1;
    auto pixels = read_window_pixels(GL_FRONT);
    if (!pixels) {
        // The file was created empty before capturing, so it is closed and removed rather than
        // left under the number.
        std::fclose(fp);
        ::unlink(name.c_str());
        print_warning(10, "Failed to write screenshot to %s", name.c_str());
        return 1;
    }
    return save_screenshot(fp, name.c_str(), *pixels) ? 0 : 1;
}

int take_screenshot(const char* path)
{
    auto pixels = read_window_pixels(GL_FRONT);
    // The path is opened, and replaced if it exists, only once pixels have been read.
    std::FILE* fp = pixels ? std::fopen(path, "wb") : nullptr;
    if (!fp) {
        print_warning(10, "Failed to write screenshot to %s", path);
        return 1;
    }
    return save_screenshot(fp, path, *pixels) ? 0 : 1;
}

namespace {
bool g_screenshot_requested = false;
}

void request_screenshot() { g_screenshot_requested = true; }

bool screenshot_requested() { return g_screenshot_requested; }

void take_requested_screenshot()
{
    if (!g_screenshot_requested) return;
    // The flag is cleared before capturing, so a failed capture is not retried on every frame.
    g_screenshot_requested = false;
    std::string name;
    std::FILE* fp = create_screenshot_file(&g_screenshot_counter, &name);
    if (!fp) return;
    auto pixels = read_window_pixels(GL_BACK);
    if (!pixels) {
        std::fclose(fp);
        ::unlink(name.c_str());
        print_warning(10, "Failed to write screenshot to %s", name.c_str());
        return;
    }
    save_screenshot(fp, name.c_str(), *pixels);
}
