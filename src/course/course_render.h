// Course rendering: the terrain in its drawing styles, the sky box and the fog band.
//
// The scene pass calls, once per frame and view, render_course for the
// terrain (after s_heightmap_update_quadtree has moved the level of detail to
// the eye), then draw_sky_and_fog_band behind what is already drawn: it takes
// the far end of the depth range and passes only over pixels still at the
// cleared depth, so the sky costs no more than the part one sees. While fog is
// on, the band fading from the fog colour into the sky at the far end of the
// view is blended into the sky box by a second texture unit in the same pass;
// without one it is a strip of its own drawn over the sky, with the same
// picture. The band needs the view frustum's far, left, right and bottom
// planes, which it reads through the course's fog_frustum_planes hook
// (course/hooks.h); without it no band is drawn. Everything here draws the course ":course";
// the terrain quadtree does the triangle work.
// The contour stripe, the picking texture and the band's alpha ramp are made
// on first use and made again after a new OpenGL context.
#pragma once

#include "math/alglib.h"

#include <array>
#include <optional>

// Draws the course terrain in style (see course_draw_style_t); returns the heightmap draw's result.
int render_course(int style);
// Where the sky may cover the frame.
enum class backdrop { whole_frame, uncovered_only };
// Draws the sky box around the eye from the "sky_*" texture bindings.
void draw_sky(point eye, backdrop where = backdrop::whole_frame);
// Draws the sky box and, while fog is on, the fog band over it, behind what is already drawn.
void draw_sky_and_fog_band(point eye);

// Frustum planes n·p + d = 0 with outward normals: far, left, right, bottom.
struct fog_frustum_planes {
    plane far_plane, left, right, bottom;
};

// The point where three planes n·p + d = 0 meet, or none when they are (nearly) parallel.
std::optional<point> intersect_three_planes(const plane& a, const plane& b, const plane& c);

// One vertex pair of the fog band's quad strip and its alpha.
struct fog_band_row {
    point left, right;
    float alpha;
};
// The five rows of the band for a course plane (base height B and max height H at
// distance 0, tan of the angle) and a frustum; none when an intersection fails.
std::optional<std::array<fog_band_row, 5>> fog_band_rows(const fog_frustum_planes& f, float tan_angle, float base,
                                                         float top, float fog_alpha);

// Stored for the game loops; no drawing step reads them.
void set_course_clipping(bool on);
void set_course_eye_point(point eye);
