// The program's wiring installs every back-end and hook that tests replace with stand-ins.
#include "app/wiring.h"
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Wiring, TheProgramPlaysThroughSdlMixer)
{
    set_audio_mixer(nullptr);
    EXPECT_EQ(std::string(get_audio_mixer().name()), "none");
    install_program_hooks();
    EXPECT_EQ(std::string(get_audio_mixer().name()), "SDL_mixer");
    set_audio_mixer(nullptr);
}

} // namespace
