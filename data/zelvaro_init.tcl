# Game start-up script: evaluated by the splash screen with the working
# directory set to the data directory. Each topic lives in a small script
# under tcl/; the splash's own art comes first so the logo and the falling
# snow appear while the rest loads.

source tcl/util.tcl
source tcl/splash.tcl
source tcl/fonts.tcl
source tcl/interface.tcl
source tcl/hud.tcl
source tcl/sounds.tcl
source tcl/characters.tcl
source tcl/textures.tcl
source tcl/courselib.tcl
# The marker the course editor shows AI targets with.
objcall :ai_resources:ai_target_model load models/ai_target.obj.strip
source tcl/events.tcl
source tcl/loading.tcl
source tcl/editor.tcl
