#include "math/gauss.h"

#include <cmath>
#include <utility>

namespace {

constexpr double PIVOT_EPSILON = 1e-10;

// The row at or below `col` with the largest entry in column `col`; ties keep the upper row.
int choose_pivot_row(const double* a, int n, int col)
{
    const int w = n + 1;
    int best = col;
    for (int r = col + 1; r < n; ++r) {
        if (std::fabs(a[r * w + col]) > std::fabs(a[best * w + col])) best = r;
    }
    return best;
}

void swap_rows(double* a, int n, int r1, int r2)
{
    const int w = n + 1;
    for (int j = 0; j < w; ++j) std::swap(a[r1 * w + j], a[r2 * w + j]);
}

void eliminate_below(double* a, int n, int i)
{
    const int w = n + 1;
    for (int r = i + 1; r < n; ++r) {
        double f = a[r * w + i] / a[i * w + i];
        a[r * w + i] = 0.0;
        for (int j = i + 1; j <= n; ++j) a[r * w + j] -= f * a[i * w + j];
    }
}

} // namespace

int gauss(double* a, int n, double* x)
{
    const int w = n + 1;
    for (int i = 0; i < n - 1; ++i) {
        int p = choose_pivot_row(a, n, i);
        if (std::fabs(a[p * w + i]) < PIVOT_EPSILON) return 1;
        if (p != i) swap_rows(a, n, i, p);
        eliminate_below(a, n, i);
    }
    // The last pivot needs the same test: without it a singular system would
    // divide by zero and pass for solved.
    if (n > 0 && std::fabs(a[(n - 1) * w + (n - 1)]) < PIVOT_EPSILON) return 1;
    for (int i = n - 1; i >= 0; --i) {
        for (int j = n - 1; j > i; --j) a[i * w + n] -= x[j] * a[i * w + j];
        x[i] = a[i * w + n] / a[i * w + i];
    }
    return 0;
}
