/*
 * Keeps one ghost run as a list of positions in time order and answers questions about it.
 * ghost_load fills the list from the stored best replay, adding up frame durations into race
 * times. ghost_position and ghost_draw interpolate between samples at a race time. ghost_gap finds
 * when the run crossed a given z. An empty list means there is no ghost.
 */
#include "race/ghost.h"

#include "race/replay.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct ghost_sample {
    double time;
    point at;
};

// Sample i holds the position after frame i and the sum of the first i+1 frame durations, so its
// times never decrease.
std::vector<ghost_sample> g_run;  // after each frame of the run, in time order

} // namespace

bool ghost_load(const std::string& course, const std::string& player, bool mirrored, std::string* error)
{
    // Cleared before anything can fail, so every false return leaves no ghost active.
    ghost_clear();
    const std::string path = replay_ghost_path(course, player, false);
    replay_data run;
    if (path.empty() || !replay_read_file(path, &run, error)) {
        if (error->empty()) *error = "no per-user directory";
        return false;
    }
    if (run.header.mirrored != mirrored) {
        *error = "the best run on " + course + " was raced " + (mirrored ? "unmirrored" : "mirrored");
        return false;
    }
    if (run.path.size() != run.frames.size() || run.path.empty()) {
        *error = "replay " + path + ": it has no path to follow";
        return false;
    }
    double t = 0;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        t += run.frames[i].dt;
        g_run.push_back({t, run.path[i]});
    }
    return true;
}

void ghost_clear() { g_run.clear(); }
bool ghost_active() { return !g_run.empty(); }

point ghost_position(double t)
{
    if (g_run.empty()) return {0, 0, 0};
    // This finds the first sample at or after t, so a.time < t <= after->time below and the
    // division never sees two equal times. Example: samples at 0.02 s (x=1) and 0.04 s (x=3) with
    // t=0.03 give f=0.5 and x=2.
    auto after = std::lower_bound(g_run.begin(), g_run.end(), t,
                                  [](const ghost_sample& s, double time) { return s.time < time; });
    if (after == g_run.begin()) return after->at;
    if (after == g_run.end()) return g_run.back().at;
    const ghost_sample& a = *(after - 1);
    const float f = float((t - a.time) / (after->time - a.time));
    return {a.at.x + (after->at.x - a.at.x) * f, a.at.y + (after->at.y - a.at.y) * f,
            a.at.z + (after->at.z - a.at.z) * f};
}

bool ghost_gap(float z, double t, double* gap)
{
    // The first time the run got as far down the course as z.
    for (size_t i = 1; i < g_run.size(); ++i) {
        const ghost_sample &a = g_run[i - 1], &b = g_run[i];
        // The course runs toward negative z, so segments that end short of z are skipped.
        if (b.at.z > z) continue;
        const double f = a.at.z == b.at.z ? 1.0 : std::clamp(double(a.at.z - z) / double(a.at.z - b.at.z), 0.0, 1.0);
        *gap = t - (a.time + (b.time - a.time) * f);
        // Example: a at z=-10 and 5.0 s, b at z=-12 and 5.1 s, z=-11, t=5.3 gives f=0.5, a ghost
        // time of 5.05 and a gap of +0.25. This is false when the first sample is already at or
        // past z.
        return i > 1 || f > 0;
    }
    return false;
}

std::string ghost_gap_text(double gap)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", gap);
    return text;
}

void ghost_draw(double t)
{
    if (g_run.empty()) return;
    const point at = ghost_position(t);
    // Its own state, given back whole: the scene's state sets stay as they were.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Depth is tested but not written, so scenery hides the translucent ghost, but the ghost hides
    // nothing drawn after it.
    glDepthMask(GL_FALSE);
    GLUquadric* q = gluNewQuadric();
    glPushMatrix();
    glTranslatef(at.x, at.y, at.z);
    // A penguin's outline: a tall body and a head, pale blue and see-through.
    glColor4f(0.55f, 0.8f, 1.0f, 0.45f);
    glPushMatrix();
    glTranslatef(0, 0.45f, 0);
    glScalef(0.35f, 0.5f, 0.35f);
    gluSphere(q, 1, 16, 12);
    glPopMatrix();
    glColor4f(0.7f, 0.9f, 1.0f, 0.5f);
    glTranslatef(0, 1.05f, 0);
    gluSphere(q, 0.2, 12, 8);
    glPopMatrix();
    gluDeleteQuadric(q);
    glPopAttrib();
}
