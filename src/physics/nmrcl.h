// Numerical helpers of the physics: piecewise-linear interpolation and the
// explicit Runge–Kutta methods the physics step integrates with.
//
// A method is a fixed table (stages, nodes c, matrix a, weights b and, for the
// embedded pairs, error weights e), coefficients stored as floats. One
// ode_data record integrates one scalar over one step: init_ode_data stores
// y0 and h, then for every stage i the caller evaluates the derivative at
// next_val(i) (time next_time(i)) and hands it to update_estimate(i); the
// step's value is final_estimate, its local error estimate estimate_error.
// The records are plain values: keep them on the stack.
#pragma once

// Piecewise-linear interpolation over n ascending xs; the end segments extend beyond the table.
float lin_interp(const float* xs, const float* ys, float x, int n);

inline constexpr int ODE_MAX_STAGES = 7;

struct ode_data {
    float k[ODE_MAX_STAGES] = {};
    float y0 = 0;
    float h = 0;
};

struct ode_solver {
    int stages;
    const float* c;                       // stages entries
    const float (*a)[ODE_MAX_STAGES];     // a[i][j], j < i
    const float* b;                       // stages entries
    const float* e;                       // error weights, null without an error estimate
    float exponent;                       // step-size exponent (0 without an error estimate)

    int num_estimates() const { return stages; }
    bool has_error_estimate() const { return e != nullptr; }
    float time_step_exponent() const { return exponent; }
    void init_ode_data(ode_data* d, float y0, float h) const;
    float next_time(const ode_data* d, int i) const { return c[i] * d->h; }
    // y0 + Σ_{j<i} a_ij·k_j.
    float next_val(const ode_data* d, int i) const;
    // k_i = h·dy.
    void update_estimate(ode_data* d, int i, float dy) const { d->k[i] = d->h * dy; }
    // y0 + Σ b_j·k_j.
    float final_estimate(const ode_data* d) const;
    // |Σ e_j·k_j| (0 without an error estimate).
    float estimate_error(const ode_data* d) const;
};

// Heun's method (explicit trapezoid rule): two stages, no error control.
const ode_solver& new_euler_solver();
// Bogacki–Shampine 3(2): four stages (the last at the final value), exponent 1/3.
const ode_solver& new_ode23_solver();
// Dormand–Prince 5(4): seven stages, exponent 1/5.
const ode_solver& new_ode45_solver();
// The method for an ode_solver option value (0, 1, 2), or null for any other value.
const ode_solver* ode_solver_for_option(int value);
