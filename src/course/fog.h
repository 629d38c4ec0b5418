// The fog settings and the fog band at the far end of the view.
//
// Stand-in declarations: the fog module replaces this header (same names and
// signatures) when it lands; until then course_render_standin.cpp defines them.
#pragma once

// Draws the fading band of fog colour on the far plane (nothing while fog is off).
void draw_fog_plane();
