// The table of configuration parameters, in options-file order.
//
// One X-macro row per parameter: ZV_STRING_PARAM, ZV_INT_PARAM or
// ZV_BOOL_PARAM with (name, default, comment). The comment is written verbatim
// above the parameter in the options file, so it starts with "# " and carries
// its own line breaks. Include this only through game/game_config.h or the
// configuration module itself; the includer defines the three row macros.
#pragma once

// Each row expands to one call of the macro given for its kind, in the order listed, so the enum,
// the table, the accessors and the options file all follow this order. Rows carry no separators;
// the including macro supplies them, such as a trailing comma. A name must be an identifier, since
// it is pasted into P_<name>, getparam_<name> and setparam_<name>. A boolean default of true or
// false becomes 1 or 0. A comment ending in a line break leaves an empty line before the "#" that
// follows it in the file.
#define ZV_CONFIG_PARAMS(ZV_STRING_PARAM, ZV_INT_PARAM, ZV_BOOL_PARAM) \
    ZV_STRING_PARAM(data_dir, ".", \
        "# The location of the Zelvaro data files") \
    ZV_STRING_PARAM(language, "english", \
        "# The language to use for in-game strings.  Can be 'english',\n# 'french', 'italian', 'german', or 'spanish'.") \
    ZV_BOOL_PARAM(fullscreen, true, \
        "# If true then the game will run in full-screen mode.") \
    ZV_INT_PARAM(x_resolution, 640, \
        "# The horizontal size of the Zelvaro window") \
    ZV_INT_PARAM(y_resolution, 480, \
        "# The vertical size of the Zelvaro window") \
    ZV_INT_PARAM(bpp_mode, 2, \
        "# Controls how many bits per pixel are used in the game.\n# Valid values are:\n#\n#  0: Use current bpp setting of operating system\n#  1: 16 bpp\n#  2: 32 bpp\n# Note that some cards (e.g., Voodoo1, Voodoo2, Voodoo3) only support\n# 16 bits per pixel.") \
    ZV_BOOL_PARAM(capture_mouse, false, \
        "# If true, then the mouse will not be able to leave the \n# Zelvaro window.\n# If you lose keyboard focus while running Zelvaro, try setting\n# this to true.") \
    ZV_BOOL_PARAM(force_window_position, false, \
        "# If true, then the Zelvaro window will automatically be\n# placed at (0,0)") \
    ZV_STRING_PARAM(player1_turn_left_key, "a", \
        "# Key binding for turning left (player 1)") \
    ZV_STRING_PARAM(player1_turn_right_key, "d", \
        "# Key binding for turning right (player 1)") \
    ZV_STRING_PARAM(player1_trick_modifier_key, "left_shift", \
        "# Key binding for doing tricks (player 1)") \
    ZV_STRING_PARAM(player1_brake_key, "s", \
        "# Key binding for braking (player 1)") \
    ZV_STRING_PARAM(player1_paddle_key, "w", \
        "# Key binding for paddling (on the ground) and flapping (in the air) (player 1)") \
    ZV_STRING_PARAM(player1_jump_key, "space", \
        "# Key binding for jumping (player 1)") \
    ZV_STRING_PARAM(player1_change_view_key, "1", \
        "# Key binding for changing player's view (player 1)") \
    ZV_STRING_PARAM(player1_reset_key, "tab", \
        "# Key binding for resetting the player position (player 1)") \
    ZV_STRING_PARAM(player1_pause_key, "p", \
        "# Key binding for pausing the game (player 1)") \
    ZV_STRING_PARAM(player2_turn_left_key, "left", \
        "# Key binding for turning left (player 2)") \
    ZV_STRING_PARAM(player2_turn_right_key, "right", \
        "# Key binding for turning right (player 2)") \
    ZV_STRING_PARAM(player2_trick_modifier_key, "KP.", \
        "# Key binding for doing tricks (player 2)") \
    ZV_STRING_PARAM(player2_brake_key, "down", \
        "# Key binding for braking (player 2)") \
    ZV_STRING_PARAM(player2_paddle_key, "up", \
        "# Key binding for paddling (on the ground) and flapping (in the air) (player 2)") \
    ZV_STRING_PARAM(player2_jump_key, "KP0", \
        "# Key binding for jumping (player 2)") \
    ZV_STRING_PARAM(player2_change_view_key, "KP1", \
        "# Key binding for changing player's view (player 2)") \
    ZV_STRING_PARAM(player2_reset_key, "KP+", \
        "# Key binding for resetting the player position (player 2)") \
    ZV_STRING_PARAM(player2_pause_key, "KP-", \
        "# Key binding for pausing the game (player 2)") \
    ZV_INT_PARAM(player1_view_mode, 1, \
        "# View mode for player 1. Possible values are\n#\n#   0: Behind\n#   1: Follow\n#   2: Above") \
    ZV_INT_PARAM(player2_view_mode, 1, \
        "# View mode for player 2. Possible values are\n#\n#   0: Behind\n#   1: Follow\n#   2: Above") \
    ZV_STRING_PARAM(screenshot_key, "=", \
        "# Key binding for taking a screenshot") \
    ZV_STRING_PARAM(prev_player_key, "9", \
        "# Key binding for switching camera to previous player") \
    ZV_STRING_PARAM(next_player_key, "0", \
        "# Key binding for switching camera to next player") \
    ZV_INT_PARAM(player1_joystick, -1, \
        "# A value of -1 means use the keyboard, 0 means use joystick 1, and\n# 1 means use joystick 2") \
    ZV_INT_PARAM(player2_joystick, -1, \
        "# A value of -1 means use the keyboard, 0 means use joystick 1, and\n# 1 means use joystick 2") \
    ZV_BOOL_PARAM(joystick1_invert_x_axis, false, \
        "# If true then the direction of the joystick 1's x axis will be\n# inverted.") \
    ZV_BOOL_PARAM(joystick1_invert_y_axis, false, \
        "# If true then the direction of the joystick 1's y axis will be\n# inverted.") \
    ZV_INT_PARAM(joystick1_paddle_button, -1, \
        "# Joystick 1 button for paddling (numbering starts at 0).\n# Set to -1 to disable.  If disabled then pushing up on the\n# control stick will cause the player to paddle.") \
    ZV_INT_PARAM(joystick1_brake_button, -1, \
        "# Joystick 1 button for braking (numbering starts at 0).\n# Set to -1 to disable.  If disabled then pushing down on the\n# control stick will cause the player to paddle.") \
    ZV_INT_PARAM(joystick1_jump_button, -1, \
        "# Joystick 1 button for jumping (numbering starts at 0)") \
    ZV_INT_PARAM(joystick1_trick_button, -1, \
        "# Joystick 1 button for doing tricks (numbering starts at 0)") \
    ZV_INT_PARAM(joystick1_reset_button, -1, \
        "# Joystick 1 button for resetting position (numbering starts at 0)") \
    ZV_INT_PARAM(joystick1_pause_button, -1, \
        "# Joystick 1 button for pausing the game (numbering starts at 0)") \
    ZV_INT_PARAM(joystick1_change_view_button, -1, \
        "# Joystick 1 button for changing view (numbering starts at 0)") \
    ZV_BOOL_PARAM(joystick2_invert_x_axis, false, \
        "# If true then the direction of the joystick 2's x axis will be\n# inverted.") \
    ZV_BOOL_PARAM(joystick2_invert_y_axis, false, \
        "# If true then the direction of the joystick 2's y axis will be\n# inverted.") \
    ZV_INT_PARAM(joystick2_paddle_button, -1, \
        "# Joystick 2 button for paddling (numbering starts at 0).\n# Set to -1 to disable.") \
    ZV_INT_PARAM(joystick2_brake_button, 2, \
        "# Joystick 2 button for braking (numbering starts at 0).\n# Set to -1 to disable.") \
    ZV_INT_PARAM(joystick2_jump_button, 3, \
        "# Joystick 2 button for jumping (numbering starts at 0)") \
    ZV_INT_PARAM(joystick2_trick_button, 1, \
        "# Joystick 2 button for doing tricks (numbering starts at 0)") \
    ZV_INT_PARAM(joystick2_reset_button, -1, \
        "# Joystick 2 button for resetting position (numbering starts at 0)") \
    ZV_INT_PARAM(joystick2_pause_button, -1, \
        "# Joystick 2 button for pausing the game (numbering starts at 0)") \
    ZV_INT_PARAM(joystick2_change_view_button, -1, \
        "# Joystick 2 button for changing view (numbering starts at 0)") \
    ZV_INT_PARAM(joystick_continue_button, 0, \
        "# Joystick button for moving past intro, paused, and \n# game over screens (numbering starts at 0)") \
    ZV_BOOL_PARAM(no_audio, false, \
        "# If True, then audio in the game is completely disabled.") \
    ZV_BOOL_PARAM(sound_enabled, true, \
        "# Use this to turn sound effects on and off.") \
    ZV_BOOL_PARAM(music_enabled, true, \
        "# Use this to turn music on and off.") \
    ZV_INT_PARAM(sound_volume, 127, \
        "# This controls the sound volume (valid range is 0-127).") \
    ZV_INT_PARAM(music_volume, 64, \
        "# This controls the music volume (valid range is 0-127).") \
    ZV_INT_PARAM(audio_freq_mode, 1, \
        "# The controls the frequency of the audio.  Valid values are:\n# \n#   0: 11025 Hz\n#   1: 22050 Hz\n#   2: 44100 Hz") \
    ZV_INT_PARAM(audio_format_mode, 1, \
        "# This controls the number of bits per sample for the audio.\n# Valid values are:\n#\n#   0: 8 bits\n#   1: 16 bits") \
    ZV_BOOL_PARAM(audio_stereo, true, \
        "# Audio will be played in stereo of true, and mono if false") \
    ZV_INT_PARAM(audio_buffer_size, 1024, \
        "# [EXPERT] Controls the size of the audio buffer.  \n# Increase the buffer size if you experience choppy audio\n# (at the cost of greater audio latency)") \
    ZV_INT_PARAM(audio_3d_quality, 0, \
        "# Quality of software emulation for 3D sounds.\n# Valid values range from 0-2, with 0 being the most efficient\n# and 2 having the highest quality.") \
    ZV_BOOL_PARAM(speed_mode, false, \
        "# [EXPERT] This is an \"undocumented\" gameplay feature.\n# If true, then the friction coefficients in the game are\n# reduced by 20%, resulting in a substantial increase in speed.") \
    ZV_BOOL_PARAM(draw_hud, true, \
        "# If this is False then the in-game HUD (heads-up-display)\n# will not be drawn.") \
    ZV_BOOL_PARAM(display_fps, false, \
        "# Set this to true to display the current framerate in Hz.") \
    ZV_BOOL_PARAM(display_tri_count, false, \
        "# Set this to true to display the per-frame triangle count.") \
    ZV_INT_PARAM(desired_fps, 30, \
        "# Set this to your desired framerate in Hz.") \
    ZV_BOOL_PARAM(auto_adjust_detail, false, \
        "# If true then the detail levels will be automatically adjusted\n# to try to achieved 'desired_fps'") \
    ZV_INT_PARAM(low_detail_distance, 10, \
        "# Distance at which low detail models will be used (0-10)\n") \
    ZV_BOOL_PARAM(display_course_map, false, \
        "# Set this to true to display the course map during racing.") \
    ZV_INT_PARAM(course_detail_level, 75, \
        "# [EXPERT] This controls how accurately the course terrain is \n# rendered. A high value results in greater accuracy at the cost of \n# performance, and vice versa.  This value can be decreased and \n# increased in 10% increments at runtime using the F9 and F10 keys.\n# To better see the effect, activate wireframe mode using the F11 \n# key (this is a toggle).") \
    ZV_INT_PARAM(forward_clip_distance, 75, \
        "# Controls how far ahead of the camera the course\n# is rendered.  Larger values mean that more of the course is\n# rendered, resulting in slower performance. Decreasing this \n# value is an effective way to improve framerates.") \
    ZV_BOOL_PARAM(use_hires_fonts, true, \
        "# If true, then a high-resolution font texture will be used.") \
    ZV_BOOL_PARAM(draw_reflections, true, \
        "# If true, then object reflections are drawn in reflective terrain") \
    ZV_BOOL_PARAM(draw_shadows, true, \
        "# If true, then object shadows are drawn") \
    ZV_BOOL_PARAM(draw_player_shadows, true, \
        "# If true (and draw_shadows is true), then shadows are drawn for players") \
    ZV_BOOL_PARAM(bump_mapping, true, \
        "# If true, then bump-mapping of objects will be enabled") \
    ZV_INT_PARAM(shadow_polygon_offset, 500, \
        "# [EXPERT] Shadow volumes are drawn with this constant offset in\n# their Z coordinate, to reduce self-shadowing artifacts.") \
    ZV_BOOL_PARAM(terrain_blending, true, \
        "# Controls the blending of the terrain textures.  Setting this\n# to false will help improve performance.") \
    ZV_BOOL_PARAM(perfect_terrain_blending, false, \
        "# [EXPERT] If true, then terrain triangles with three different\n# terrain types at the vertices will be blended correctly\n# (instead of using a faster but imperfect approximation).") \
    ZV_BOOL_PARAM(use_textured_terrain_transitions, true, \
        "# [EXPERT] If true, then different terrain types will be blended\n# together using a \"transition mask\" texture.  (This is only\n# supported on graphics accelerators with at least two texture\n# units.) Turning this off may or may not improve performance.") \
    ZV_BOOL_PARAM(terrain_envmap, true, \
        "# If true, then the ice will be drawn with an \"environment map\",\n# which gives the ice a shiny appearance.  Setting this to false\n# will help improve performance.") \
    ZV_BOOL_PARAM(disable_fog, false, \
        "# If true, then fog will be turned off.  Some Linux drivers for the\n# ATI Rage128 seem to have a bug in their fog implementation which\n# makes the screen nearly pure white when racing; if you experience\n# this problem then set this variable to true.") \
    ZV_BOOL_PARAM(draw_particles, true, \
        "# Controls the drawing of snow particles that are kicked up as Zib\n# turns and brakes.  Setting this to false should help improve \n# performance.") \
    ZV_BOOL_PARAM(track_marks, true, \
        "# If true, then the players will leave track marks in the snow.") \
    ZV_BOOL_PARAM(ui_snow, true, \
        "# If true, then the ui screens will have falling snow.") \
    ZV_BOOL_PARAM(nice_fog, true, \
        "# [EXPERT] If true, then the GL_NICEST hint will be used when\n# rendering fog.  On some cards, setting this to false may improve\n# performance.") \
    ZV_BOOL_PARAM(use_cva, true, \
        "# [EXPERT] If true, then compiled vertex arrays will be used when\n# drawing the terrain.  Whether or not this helps performance\n# is driver- and card-dependent.") \
    ZV_BOOL_PARAM(use_var, false, \
        "# [EXPERT] If this is true then the nVidia Vertex Array Range\n# OpenGL extension will be used (but only if the hardware\n# supports it).") \
    ZV_BOOL_PARAM(disable_stencil_buffer, false, \
        "# [EXPERT] If true, then the graphics card's stencil buffer will\n# not be used even if the game detects that one is present.") \
    ZV_BOOL_PARAM(do_intro_animation, true, \
        "# If false, then the introductory animation sequence will be skipped.") \
    ZV_INT_PARAM(mipmap_type, 3, \
        "# [EXPERT] Allows you to control which type of texture\n# interpolation/mipmapping is used when rendering textures.  The\n# values correspond to the following OpenGL settings:\n#\n#  0: GL_NEAREST\n#  1: GL_LINEAR\n#  2: GL_NEAREST_MIPMAP_NEAREST\n#  3: GL_LINEAR_MIPMAP_NEAREST\n#  4: GL_NEAREST_MIPMAP_LINEAR\n#  5: GL_LINEAR_MIPMAP_LINEAR\n#\n# On some cards, you may be able to improve performance by\n# decreasing this number, at the cost of lower image quality.") \
    ZV_INT_PARAM(ode_solver, 1, \
        "# Selects the ODE (ordinary differential equation) solver.  \n# Possible values are:\n#\n#   0: Modified Euler     (fastest but least accurate)\n#   1: Runge-Kutta (2,3)\n#   2: Runge-Kutta (4,5)  (slowest but most accurate)") \
    ZV_INT_PARAM(fov, 60, \
        "# [EXPERT] Sets the camera field-of-view") \
    ZV_STRING_PARAM(debug, "", \
        "# [EXPERT] Controls the Zelvaro debugging modes") \
    ZV_INT_PARAM(warning_level, 100, \
        "# [EXPERT] Controls the Zelvaro warning messages") \
    ZV_BOOL_PARAM(first_start, true, \
        "# [EXPERT] Used to detect if this is the first time the game has\n# been run.") \
    ZV_BOOL_PARAM(write_diagnostic_log, false, \
        "# If true, then a file called diagnostic_log.txt will be generated\n# which you should attach to any bug reports you make.\n# To generate the file, set this variable to \"true\", and\n# then run the game so that you reproduce the bug, if possible.") \
    ZV_INT_PARAM(replays_kept, 20, \
        "# How many of the latest races are kept as replays in the folder\n# \"replays\" of the per-user directory (0: none; the best run on each\n# course is kept as its ghost all the same).")
