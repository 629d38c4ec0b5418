#include "ui/snow_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr float k_max_menu_size = 11;
constexpr float k_game_fall_speed = -2.5f;
constexpr float k_menu_resume_speed = -0.0375f;
// A flake of size s is 155 / s world units from the eye.
constexpr float k_size_distance = 155;
constexpr float k_min_game_size = 1, k_max_game_size = 31;
constexpr int k_size_bins = 10;

float menu_fall_speed(float t) { return -0.05f - 0.02f * t; }

// The part of up perpendicular to unit f, unit; some perpendicular when up runs along f.
vector perpendicular_up(vector up, vector f)
{
    vector u = project_into_plane(f, up);
    if (normalize_vector(&u) > 0) return u;
    u = project_into_plane(f, std::fabs(f.y) < 0.9f ? vector{0, 1, 0} : vector{1, 0, 0});
    normalize_vector(&u);
    return u;
}

}  // namespace

snow_camera make_snow_camera(const snow_view& view, float fov_degrees, float aspect)
{
    snow_camera c;
    c.eye = view.eye;
    c.f = view.dir;
    if (normalize_vector(&c.f) <= 0) c.f = {0, 0, -1};
    c.u = perpendicular_up(view.up, c.f);
    c.r = cross_product(c.f, c.u);
    c.theta_v = float(fov_degrees * 0.5 * ZV_DEG_TO_RAD);
    c.tan_v = std::tan(c.theta_v);
    c.theta_h = std::atan(c.tan_v * aspect);
    c.tan_h = std::tan(c.theta_h);
    c.extra_v = std::atan(1.2f * c.tan_v) - c.theta_v;
    c.extra_h = std::atan(1.2f * c.tan_h) - c.theta_h;
    return c;
}

point snow_screen_to_world(const snow_camera& c, float x, float y, float size)
{
    vector d{(2 * x - 1) * c.tan_h, (2 * y - 1) * c.tan_v, 1};
    normalize_vector(&d);
    const float distance = k_size_distance / size;
    const vector offset =
        add_vectors(add_vectors(scale_vector(d.x, c.r), scale_vector(d.y, c.u)), scale_vector(d.z, c.f));
    return move_point(c.eye, scale_vector(distance, offset));
}

snow_screen_pos snow_world_to_screen(const snow_camera& c, point p)
{
    const vector d = subtract_points(p, c.eye);
    const float ahead = dot_product(d, c.f);
    const float length = std::sqrt(dot_product(d, d));
    // At the eye, level with it or behind it: not on the screen (and no inf or NaN from dividing).
    if (!(ahead > 0) || !(length > 0)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {0.5f * dot_product(d, c.r) / (ahead * c.tan_h) + 0.5f, 0.5f * dot_product(d, c.u) / (ahead * c.tan_v) + 0.5f,
            k_size_distance / length};
}

snow_pool::snow_pool(random_source random, clock_source clock)
    : random_(std::move(random)), clock_(std::move(clock)), flakes_(size_t(capacity))
{
}

void snow_pool::make_flake(snow_flake& f, float x, float y, float t)
{
    static constexpr std::array<std::array<float, 4>, 4> quarters{
        {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0.5f, 0.5f, 1, 1}, {0, 0.5f, 0.5f, 1}}};
    f.x = x;
    f.y = y;
    f.size = (1 - t) * 10 + 1;
    f.vx = 0;
    f.vy = mode_ == snow_mode::game ? k_game_fall_speed : menu_fall_speed(t);
    const auto& q = quarters[size_t(std::clamp(int(rand() * 3.999999f), 0, 3))];
    f.s0 = q[0];
    f.t0 = q[1];
    f.s1 = q[2];
    f.t1 = q[3];
    f.angle = rand() * 360;
    f.spin = (2 * rand() - 1) * 45;
}

void snow_pool::remove(int i)
{
    flakes_[size_t(i)] = flakes_[size_t(count_ - 1)];
    --count_;
}

void snow_pool::init()
{
    mode_ = snow_mode::menu;
    for (int i = 0; i < count_; ++i) {
        const float x = rand(), y = rand();
        make_flake(flakes_[size_t(i)], x, y, rand());
    }
    push_set_ = false;
    push_x_ = push_y_ = prev_push_x_ = prev_push_y_ = 0;
}

void snow_pool::update(float dt, bool windy)
{
    // The pointer's speed comes from the wall clock between updates, the flakes' motion from dt.
    const double now = clock_();
    float since = 0, dx = 0, dy = 0;
    if (push_set_) {
        since = float(now - last_update_);
        dx = push_x_ - prev_push_x_;
        dy = push_y_ - prev_push_y_;
    }
    last_update_ = now;
    prev_push_x_ = push_x_;
    prev_push_y_ = push_y_;
    const bool pushing = since > 0;
    const float mx = pushing ? std::clamp(0.5f * dx / since, -5.0f, 5.0f) : 0;
    const float my = pushing ? std::clamp(0.5f * dy / since, -5.0f, 5.0f) : 0;
    const float wind = windy ? 0.03f : 0;

    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        float px = 0, py = 0;
        if (pushing) {
            const float d2 = (f.x - push_x_) * (f.x - push_x_) + (f.y - push_y_) * (f.y - push_y_);
            const float strength = f.size * 0.1f / (100 * d2 + 1);
            px = strength * mx;
            py = strength * my;
        }
        f.angle += dt * f.spin;
        f.vx += dt * (px + wind - 0.4f * f.vx);
        f.vy += dt * (py - 0.4f * f.vy - 0.015f);
        // Near (large) flakes move faster.
        f.x += dt * 0.1f * f.size * f.vx;
        f.y += dt * 0.1f * f.size * f.vy;
        if (f.x < -0.1f) f.x = 1 + 0.1f * rand();
        else if (f.x > 1.1f) f.x = -0.1f * rand();
    }

    // Fallen out at the bottom: extra flakes go (about half each time), the rest start again at the top.
    // A flake moved into a hole waits for the next step, as in the game step.
    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        if (!(f.y < -0.1f)) continue;
        if (count_ > start_count && rand() > 0.5f) {
            remove(i);
            continue;
        }
        f.x = rand();
        f.y = 1 + 0.1f * rand();
        const float t = rand();
        f.size = (1 - t) * 10 + 1;
        f.vx = 0;
        f.vy = menu_fall_speed(t);
    }
}

void snow_pool::push(float x, float y)
{
    push_x_ = x;
    push_y_ = y;
    if (!push_set_) {
        prev_push_x_ = x;
        prev_push_y_ = y;
        push_set_ = true;
    }
}

void snow_pool::reset_cursor(float x, float y)
{
    push_x_ = prev_push_x_ = x;
    push_y_ = prev_push_y_ = y;
    push_set_ = true;
}

void snow_pool::make(float x, float y)
{
    if (count_ >= capacity) return;
    make_flake(flakes_[size_t(count_)], x, y, rand());
    ++count_;
}

void snow_pool::place_in_world(int i, const snow_camera& camera)
{
    snow_flake& f = flakes_[size_t(i)];
    f.world = snow_screen_to_world(camera, f.x, f.y, f.size);
}

void snow_pool::switch_to_game(const snow_camera& camera)
{
    mode_ = snow_mode::game;
    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        // A flake without a usable place (never so after a step) starts anywhere in the view.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !(f.size >= k_min_game_size && f.size <= k_max_game_size))
            make_flake(f, 1.2f * rand() - 0.1f, 1.1f * rand(), rand());
        f.vx = 0;
        f.vy = k_game_fall_speed;
        place_in_world(i, camera);
    }
}

void snow_pool::switch_to_menu()
{
    mode_ = snow_mode::menu;
    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.size))
            make_flake(f, rand(), 1 + 0.1f * rand(), rand());
        f.size = std::min(f.size, k_max_menu_size);
        f.vx = 0;
        f.vy = k_menu_resume_speed;
    }
}

void snow_pool::move(float dt, const snow_camera& c, vector wind)
{
    int top = 0, left = 0, right = 0;
    std::array<int, k_size_bins> bins{};
    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        // Gravity with drag: flakes settle at 2.5 units per second.
        f.vx += -0.4f * f.vx * dt;
        f.vy += (-1 - 0.4f * f.vy) * dt;
        f.vx += dt * wind.x;
        f.vy += dt * wind.y;
        f.world.x += dt * f.vx;
        f.world.y += dt * f.vy;
        const snow_screen_pos s = snow_world_to_screen(c, f.world);
        f.x = s.x;
        f.y = s.y;
        f.size = s.size;
        if (f.x > 1 && f.x < 1.1f) ++right;
        else if (f.x > -0.1f && f.x < 0) ++left;
        else if (f.y > 1 && f.y < 1.1f) ++top;
        // Bins are open intervals: a size on a boundary counts in none.
        for (int k = 0; k < k_size_bins; ++k)
            if (f.size > float(1 + 3 * k) && f.size < float(4 + 3 * k)) {
                ++bins[size_t(k)];
                break;
            }
    }

    for (int i = 0; i < count_; ++i) {
        snow_flake& f = flakes_[size_t(i)];
        // Written as the test for staying, so a NaN (a flake at or behind the eye) is recycled.
        const bool keep = f.size >= k_min_game_size && f.size <= k_max_game_size && f.y >= -0.1f && f.y <= 1.1f &&
                          f.x >= -0.1f && f.x <= 1.1f;
        if (keep) continue;
        const int n = count_;
        float h = 0, v = 0, t = 0;
        if (float(top) < float(n) / 11) {
            h = (2 * rand() - 1) * c.theta_h;
            v = c.theta_v + rand() * c.extra_v;
            t = rand();
            ++top;
        } else if (float(left) < float(n) / 12) {
            h = -c.theta_h - rand() * c.extra_h;
            v = (2 * rand() - 1) * (c.theta_v + 2 * c.extra_v);
            t = rand();
            ++left;
        } else if (float(right) < float(n) / 12) {
            h = c.theta_h + rand() * c.extra_h;
            v = (2 * rand() - 1) * (c.theta_v + 2 * c.extra_v);
            t = rand();
            ++right;
        } else {
            // Inside the view, at the distance whose bin is thinnest.
            h = (2 * rand() - 1) * c.theta_h;
            v = (2 * rand() - 1) * c.theta_v;
            int k = k_size_bins - 1;
            for (int b = 0; b < k_size_bins; ++b)
                if (bins[size_t(b)] <= n / 10) {
                    k = b;
                    break;
                }
            t = 1 - (float(k) + rand()) * 0.1f;
            ++bins[size_t(k)];
        }
        if (count_ > game_keep_count && rand() > 0.5f) {
            remove(i);  // the flake moved in is not examined again this frame
            continue;
        }
        make_flake(f, 0.5f * std::tan(h) / c.tan_h + 0.5f, 0.5f * std::tan(v) / c.tan_v + 0.5f, t);
        place_in_world(i, c);
    }
}
