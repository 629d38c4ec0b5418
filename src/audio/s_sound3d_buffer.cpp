// 3D buffers: a sound buffer whose volume falls with the distance to the
// listener, re-applied every 0.1 s of real time by a callback event.
#include "audio/s_listener.h"
#include "audio/s_sound.h"

#include "anim/s_event.h"
#include "audio/mixer.h"
#include "config/game_state.h"
#include "objsys/s_script.h"

#include <algorithm>
#include <cmath>

namespace {

s_class* g_class = nullptr;
// Seconds on clock 0 between re-applications of a playing buffer's volume and pan.
const double k_update_interval = 0.1;

float distance(point a, point b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void apply_requested_volume(s_sound3d_buffer* b)
{
    const bool two = b->second_channel;
    // One player's volume from the distance between that player's listener position and the
    // buffer's position.
    auto heard = [&](int player) {
        const float d = distance(s_listener_get_position(g_game.listener, player), b->settings.position);
        return sound3d_attenuate(b->requested_volume, d, b->settings.min_distance, b->settings.max_distance, two);
    };
    // The base set_volume is called directly; the virtual one would overwrite requested_volume
    // with the attenuated value and compound the fall-off at each update.
    b->s_sound_buffer::set_volume(heard(0));
    if (two) {
        s_sound_buffer_set_volume_2(b, heard(1));
        return;  // each player's channel reaches both ears: no panning
    }
    const int c = b->channel[0];
    // Panning is applied only while this buffer owns the channel, so a stale channel now playing
    // another buffer's sound is left alone.
    if (c < 0 || s_sound_channel_owner(c) != b) return;
    int left = 255, right = 255;
    const float pan = sound3d_pan(s_listener_get_position(g_game.listener, 0), s_listener_get_right(g_game.listener, 0),
                                  b->settings.position, b->settings.min_distance);
    // E.g. a sound 4 units to the right with min_distance 1: pan 1, left lround(255·0.3) = 77,
    // right 255.
    sound3d_pan_gains(pan, &left, &right);
    get_audio_mixer().channel_panning(c, left, right);
}

// Lets go of the update event; a disabled event does nothing when its time comes.
void drop_update_event(s_sound3d_buffer* b)
{
    s_event_callback* ev = b->update_event;
    if (!ev) return;
    // Clearing the field before disabling makes any later callback for this buffer find
    // update_event null and return.
    b->update_event = nullptr;
    s_event_disable(ev);
    s_object_decr_ref_count(ev);
    if (s_object_can_delete(ev)) s_script_objdel(ev);
}

void update_callback(void* first, void*)
{
    auto* b = static_cast<s_sound3d_buffer*>(first);
    // The chain of events ends by itself once the buffer has lost its first channel or its event
    // was dropped.
    if (!s_sound_buffer_is_playing(b) || !b->update_event) return;
    apply_requested_volume(b);
    // The same event is re-armed 0.1 s ahead and enqueued again; no new event is made.
    s_event_set_time_relative(b->update_event, k_update_interval);
    s_event_enqueue(b->update_event);
}

} // namespace

sound3d_settings s_sound3d_buffer_get_default_settings()
{
    sound3d_settings s;
    s.in_cone_angle = 360;
    s.out_cone_angle = 360;
    s.cone_dir = {0, 0, 1};
    s.out_cone_volume = 128;
    s.min_distance = 1;
    s.max_distance = 100;
    return s;
}

float sound3d_pan(point at, vector right, point source, float min_distance)
{
    vector to = subtract_points(source, at);
    const float d = normalize_vector(&to);
    // A source exactly at the listener has no direction and stays in the middle.
    if (d <= 0) return 0;
    // The unit direction's dot product with right runs from -1 fully left to 1 fully right; e.g.
    // min_distance 2, d 0.5, raw pan 1 gives 0.25.
    const float pan = std::clamp(dot_product(to, right), -1.0f, 1.0f);
    // Close by the sound surrounds the listener; it only takes a side from min_distance on.
    return min_distance > 0 && d < min_distance ? pan * d / min_distance : pan;
}

void sound3d_pan_gains(float pan, int* left, int* right)
{
    const float k_far_side = 0.3f;  // share the far ear keeps of a sound fully to one side
    // Min caps the near side at 255; e.g. pan -0.5: lean -0.35, left 255, right lround(255·0.65) =
    // 166.
    const float lean = std::clamp(pan, -1.0f, 1.0f) * (1 - k_far_side);
    *left = static_cast<int>(std::lround(255 * std::min(1.0f, 1 - lean)));
    *right = static_cast<int>(std::lround(255 * std::min(1.0f, 1 + lean)));
}

int sound3d_attenuate(int volume, float d, float min_d, float max_d, bool two_players)
{
    int heard;
    // E.g. volume 100, min 1, max 100: d 0.5 gives 100, d 4 gives 25, d 100 still gives 1, d 150
    // gives 0.
    if (d > max_d) heard = 0;
    else if (d <= min_d) heard = volume;  // also keeps 0/0 out of a zeroed record
    else heard = static_cast<int>(volume * (min_d / d));
    // With two players each channel is halved, so d 4 above gives 12.
    return two_players ? heard / 2 : heard;
}

void s_sound3d_buffer::on_create()
{
    s_sound_buffer::on_create();
    // The head-to-head flag is read once at creation, so a buffer keeps one or two channels for
    // its whole life.
    second_channel = g_game.head_to_head;
}

void s_sound3d_buffer::on_destroy()
{
    // Whatever state the buffer is in, its callback must not outlive it.
    drop_update_event(this);
    s_sound_buffer::on_destroy();
}

void s_sound3d_buffer::play(bool loop)
{
    // Applied before the early return, so calling play on a running buffer refreshes its volume
    // and pan.
    apply_requested_volume(this);
    if (s_sound_buffer_is_playing(this)) return;
    s_sound_buffer::play(loop);
    apply_requested_volume(this);  // pans the channel just taken
    // Any earlier update event is dropped before a new one is made, so a buffer never runs two
    // update chains.
    drop_update_event(this);
    // No channel could be had: no event is scheduled.
    if (!s_sound_buffer_is_playing(this)) return;
    auto* ev = s_script_objnew_as<s_event_callback>(nullptr, nullptr, s_event_callback_get_class());
    if (!ev) return;
    // The buffer's reference on the event is given back in drop_update_event, and on_destroy calls
    // it, so the callback's buffer pointer never outlives the buffer.
    s_object_incr_ref_count(ev);
    update_event = ev;
    s_event_callback_set_callback(ev, update_callback, this, nullptr);
    s_event_set_clock(ev, 0);
    s_event_set_time_relative(ev, k_update_interval);
    s_event_enqueue(ev);
}

void s_sound3d_buffer::set_volume(int v)
{
    // Keeps the volume before attenuation; each update recomputes what is heard from it.
    requested_volume = v;
    apply_requested_volume(this);
}

void s_sound3d_buffer::stop()
{
    // The event goes first, so no update re-volumes channels while they are being released.
    drop_update_event(this);
    s_sound_buffer::stop();
}

void s_sound3d_buffer_set_position(s_sound3d_buffer* buffer, point position)
{
    buffer->settings.position = position;
    // Re-applies at once rather than waiting for the next 0.1 s update.
    apply_requested_volume(buffer);
}

// Velocity is only stored; nothing here reads it.
void s_sound3d_buffer_set_velocity(s_sound3d_buffer* buffer, vector velocity) { buffer->settings.velocity = velocity; }

void s_sound3d_buffer_set_all_settings(s_sound3d_buffer* buffer, const sound3d_settings& settings)
{
    buffer->settings = settings;
    apply_requested_volume(buffer);
}

sound3d_settings s_sound3d_buffer_get_all_settings(const s_sound3d_buffer* buffer) { return buffer->settings; }

s_class* s_sound3d_buffer_get_class() { return g_class; }

void s_sound3d_buffer_register_class()
{
    g_class = s_class_def<s_sound3d_buffer>("s_sound3d_buffer", "3D sound buffer", s_sound_buffer_get_class())
                  .not_script_creatable()
                  .register_class();
}
