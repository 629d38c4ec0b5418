// The Runge–Kutta tables through the solver interface alone (no racer), the
// interpolation of the drag table and the step-size rule.
#include "physics/nmrcl.h"
#include "physics/phys_sim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Integrates y'' = -y (y(0) = 1, y'(0) = 0) to t = 2 with n equal steps; returns the error of (y, y')
// and the largest local error estimate of a step.
struct oscillator_run {
    double global_error;
    double max_estimate;
};

oscillator_run oscillate(const ode_solver& s, int n)
{
    const float h = 2.0f / float(n);
    float y = 1, v = 0;
    double max_est = 0;
    for (int step = 0; step < n; ++step) {
        ode_data dy, dv;
        s.init_ode_data(&dy, y, h);
        s.init_ode_data(&dv, v, h);
        s.update_estimate(&dy, 0, v);
        s.update_estimate(&dv, 0, -y);
        for (int i = 1; i < s.num_estimates(); ++i) {
            float yi = s.next_val(&dy, i), vi = s.next_val(&dv, i);
            s.update_estimate(&dy, i, vi);
            s.update_estimate(&dv, i, -yi);
        }
        y = s.final_estimate(&dy);
        v = s.final_estimate(&dv);
        max_est = std::max(max_est, double(s.estimate_error(&dy)));
    }
    return {std::hypot(double(y) - std::cos(2.0), double(v) + std::sin(2.0)), max_est};
}

struct order_case {
    const char* name;
    const ode_solver& solver;
    int n;  // steps of the coarse run
    double order;  // global order: halving h divides the error by 2^order
    double est_order;  // the local estimate shrinks by 2^est_order
};

TEST(Solvers, HalvingTheStepShrinksTheErrorByTheMethodsOrder)
{
    const order_case cases[] = {
        {"heun", new_euler_solver(), 40, 2, 0},
        {"ode23", new_ode23_solver(), 20, 3, 3},
        {"ode45", new_ode45_solver(), 4, 5, 5},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.name);
        oscillator_run coarse = oscillate(c.solver, c.n), fine = oscillate(c.solver, 2 * c.n);
        double ratio = coarse.global_error / fine.global_error;
        EXPECT_GT(ratio, std::pow(2.0, c.order) * 0.7);
        EXPECT_LT(ratio, std::pow(2.0, c.order) * 1.4);
        EXPECT_EQ(c.solver.has_error_estimate(), c.est_order > 0);
        if (c.est_order > 0) {
            double est_ratio = coarse.max_estimate / fine.max_estimate;
            EXPECT_GT(est_ratio, std::pow(2.0, c.est_order) * 0.6);
            EXPECT_LT(est_ratio, std::pow(2.0, c.est_order) * 1.5);
        }
    }
    EXPECT_FLOAT_EQ(new_ode23_solver().time_step_exponent(), 1.0f / 3);
    EXPECT_FLOAT_EQ(new_ode45_solver().time_step_exponent(), 1.0f / 5);
    EXPECT_EQ(ode_solver_for_option(7), nullptr);
}

TEST(Solvers, LinearInterpolationExtendsTheEndSegments)
{
    const float xs[] = {0, 1, 3};
    const float ys[] = {0, 2, 0};
    const struct {
        float x, y;
    } cases[] = {{-1, -2}, {0, 0}, {0.5f, 1}, {1, 2}, {2, 1}, {3, 0}, {4, -1}};
    for (auto c : cases) EXPECT_FLOAT_EQ(lin_interp(xs, ys, c.x, 3), c.y) << c.x;
}

TEST(Solvers, StepLimitsAndTheTravelRule)
{
    const struct {
        float h, speed, expected;
    } cases[] = {
        {0.001f, 2, 0.01f},  // lifted to the smallest step
        {0.5f, 2, 0.1f},  // at most 0.1 s
        {0.05f, 10, 0.02f},  // at most 0.2 m of travel
        {0.05f, 40, 0.005f},  // the travel rule wins over the lower bound
        {0.05f, 0, 0.05f},  // no motion: no travel limit, no NaN
    };
    for (auto c : cases)
        EXPECT_FLOAT_EQ(adjust_time_step_size(c.h, {0, 0, -c.speed}), c.expected) << c.h << " " << c.speed;
    EXPECT_FLOAT_EQ(adjust_time_step_size(0.05f, {NAN, 0, 0}), 0.05f);
}

}  // namespace
