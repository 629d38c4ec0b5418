// Course rendering: the terrain in its draw styles and the sky box.
//
// Stand-in declarations: the course-rendering module replaces this header
// (same names and signatures) when it lands; until then
// course_render_standin.cpp defines them.
#pragma once

#include "physics/alglib.h"

// Draws the terrain in a style (0 textured, 1 lit pass, 2 wire frame, 3 picking, 4 contours).
int render_course(int style);
// Draws the sky box around the eye.
void draw_sky(point eye);
