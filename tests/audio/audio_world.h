// Shared set-up of the audio tests: the object system with the game's fixed
// hierarchy and sound commands (built once per process), a fake mixer or the
// real one opened through init_audio, and a hand-driven real-time clock.
#pragma once

#include "fake_mixer.h"

#include <memory>
#include <string>

namespace zv_test {

// Builds the object system, the fixed objects and the four sound commands once.
void ensure_audio_world();

// The real-time clock the event queues read; tests move it by hand.
double fake_now();
void advance_time(double seconds);
// Handles the due events of every queue.
void run_events();

// Opens the device through a fresh fake mixer for the life of the object,
// with the audio options at their defaults.
class fake_audio {
public:
    explicit fake_audio(bool device_ok = true);
    ~fake_audio();
    fake_audio(const fake_audio&) = delete;
    fake_audio& operator=(const fake_audio&) = delete;
    fake_mixer& mixer;

private:
    static fake_mixer& install(bool device_ok);
};

// The number of children of the container at path (-1 when there is none).
int children(const char* path);

}  // namespace zv_test
