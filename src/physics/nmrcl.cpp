/*
 * Holds the numeric helpers: table interpolation, plus explicit Runge–Kutta steppers described by
 * fixed coefficient tables. An ode_solver combines stage count, c, a, b, optional error weights e
 * and one further constant. A stepper starts with init_ode_data, reads next_val(i) to find where
 * stage i is evaluated, stores that stage's k values, and then calls final_estimate and
 * estimate_error. The three solvers are constants that are shared, never copied.
 */
#include "physics/nmrcl.h"

#include <cmath>

// Piecewise-linear lookup over n (at least 2) points with ascending xs. Outside the table the end
// segment is extended: for xs {0,1,2} and ys {0,10,30}, x = 1.5 gives 20 and x = 3 gives 50.
float lin_interp(const float* xs, const float* ys, float x, int n)
{
    int i = 0;
    if (x < xs[0]) i = 0;
    else if (x >= xs[n - 1]) i = n - 2;
    else
        while (i < n - 2 && !(x < xs[i + 1])) ++i;
    return ys[i] + (x - xs[i]) * (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
}

void ode_solver::init_ode_data(ode_data* d, float y0, float h) const
{
    *d = ode_data{};
    d->y0 = y0;
    d->h = h;
}

float ode_solver::next_val(const ode_data* d, int i) const
{
    float v = d->y0;
    // Stage i weights only the k values of earlier stages, so each stage depends only on stages
    // already computed.
    for (int j = 0; j < i; ++j) v += a[i][j] * d->k[j];
    return v;
}

float ode_solver::final_estimate(const ode_data* d) const
{
    float v = d->y0;
    for (int j = 0; j < stages; ++j) v += b[j] * d->k[j];
    return v;
}

float ode_solver::estimate_error(const ode_data* d) const
{
    // A solver without error weights (the Heun one) always reports zero error.
    if (!e) return 0;
    float v = 0;
    for (int j = 0; j < stages; ++j) v += e[j] * d->k[j];
    return std::fabs(v);
}

namespace {

using row = float[ODE_MAX_STAGES];

const float k_heun_c[] = {0, 1};
const row k_heun_a[] = {{0}, {1}};
const float k_heun_b[] = {0.5f, 0.5f};

// The fourth stage sits at the third-order result (first same as last), so its row is b.
const float k_bs_c[] = {0, 1.0f / 2, 3.0f / 4, 1};
const row k_bs_a[] = {{0}, {1.0f / 2}, {0, 3.0f / 4}, {2.0f / 9, 1.0f / 3, 4.0f / 9}};
const float k_bs_b[] = {2.0f / 9, 1.0f / 3, 4.0f / 9, 0};
const float k_bs_e[] = {-5.0f / 72, 1.0f / 12, 1.0f / 9, -1.0f / 8};

const float k_dp_c[] = {0, 1.0f / 5, 3.0f / 10, 4.0f / 5, 8.0f / 9, 1, 1};
const row k_dp_a[] = {
    {0},
    {1.0f / 5},
    {3.0f / 40, 9.0f / 40},
    {44.0f / 45, -56.0f / 15, 32.0f / 9},
    {19372.0f / 6561, -25360.0f / 2187, 64448.0f / 6561, -212.0f / 729},
    {9017.0f / 3168, -355.0f / 33, 46732.0f / 5247, 49.0f / 176, -5103.0f / 18656},
    {35.0f / 384, 0, 500.0f / 1113, 125.0f / 192, -2187.0f / 6784, 11.0f / 84},
};
const float k_dp_b[] = {35.0f / 384, 0, 500.0f / 1113, 125.0f / 192, -2187.0f / 6784, 11.0f / 84, 0};
const float k_dp_e[] = {71.0f / 57600, 0, -71.0f / 16695, 71.0f / 1920, -17253.0f / 339200, 22.0f / 525, -1.0f / 40};

// Two stages with weights ½ and ½, and no embedded error estimate.
const ode_solver k_heun{2, k_heun_c, k_heun_a, k_heun_b, nullptr, 0};
const ode_solver k_ode23{4, k_bs_c, k_bs_a, k_bs_b, k_bs_e, 1.0f / 3};
const ode_solver k_ode45{7, k_dp_c, k_dp_a, k_dp_b, k_dp_e, 1.0f / 5};

} // namespace

const ode_solver& new_euler_solver() { return k_heun; }
const ode_solver& new_ode23_solver() { return k_ode23; }
const ode_solver& new_ode45_solver() { return k_ode45; }

const ode_solver* ode_solver_for_option(int value)
{
    // Options 0, 1 and 2 select Heun, ode23 and ode45; any other value gives null.
    switch (value) {
    case 0: return &k_heun;
    case 1: return &k_ode23;
    case 2: return &k_ode45;
    default: return nullptr;
    }
}
