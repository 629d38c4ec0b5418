# What the splash screen draws while everything else loads: the four logo
# quarters and the falling-snow flakes.

::ZV::bound_texture splash_screen_tl splash_screen_tl textures/ui/splash_tl.png 0
::ZV::bound_texture splash_screen_tr splash_screen_tr textures/ui/splash_tr.png 0
::ZV::bound_texture splash_screen_bl splash_screen_bl textures/ui/splash_bl.png 0
::ZV::bound_texture splash_screen_br splash_screen_br textures/ui/splash_br.png 0
::ZV::bound_texture snow_particle snow_particle textures/particles/snow_particle.png 0
