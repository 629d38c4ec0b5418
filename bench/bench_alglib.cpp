// The geometry hot paths of physics and culling: point transforms, matrix and
// quaternion products, normalisation and the small linear solver.
#include "math/alglib.h"
#include "math/gauss.h"

#include <benchmark/benchmark.h>

// Feeding each result back in as the next input makes every call depend on the one before, so the
// transform cannot be hoisted out of the loop or overlapped with the next call.
static void BM_TransformPoint(benchmark::State& state)
{
    matrix m, r, t;
    make_rotation_matrix(r, 33, 'y');
    make_translation_matrix(t, 1, 2, 3);
    // m is the product of the translation and the rotation, so the transform runs through a full
    // matrix rather than an identity.
    multiply_matrices(m, t, r);
    point p = {1, 2, 3};
    for (auto _ : state) {
        p = transform_point(m, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TransformPoint);

static void BM_MultiplyMatrices(benchmark::State& state)
{
    matrix a, b, c;
    make_rotation_matrix(a, 12, 'x');
    make_rotation_matrix(b, 34, 'z');
    for (auto _ : state) {
        multiply_matrices(c, a, b);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MultiplyMatrices);

static void BM_NormalizeVector(benchmark::State& state)
{
    for (auto _ : state) {
        // v is rebuilt every pass because normalize_vector gets its address and works on it; (3,
        // -4, 12) has length 13, so each call starts from the same non-unit vector.
        vector v = {3, -4, 12};
        benchmark::DoNotOptimize(normalize_vector(&v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_NormalizeVector);

static void BM_MultiplyQuaternions(benchmark::State& state)
{
    quaternion q = make_rotation_about_vector_quaternion({0, 0.6f, 0.8f}, 1);
    quaternion r = {0, 0, 0, 1};
    for (auto _ : state) {
        // r accumulates the rotation, so each product waits on the last one.
        r = multiply_quaternions(q, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MultiplyQuaternions);

static void BM_QuaternionToMatrixAndBack(benchmark::State& state)
{
    quaternion q = make_rotation_about_vector_quaternion({0.48f, -0.6f, 0.64f}, 77);
    matrix m;
    for (auto _ : state) {
        make_matrix_from_quaternion(m, q);
        // The round trip feeds q back into the next conversion, chaining the iterations.
        q = make_quaternion_from_matrix(m);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_QuaternionToMatrixAndBack);

static void BM_Gauss3(benchmark::State& state)
{
    const double src[3][4] = {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}};
    double a[3][4], x[3];
    for (auto _ : state) {
        // a is refilled from src each pass because the solver is given the 3 × 4 augmented matrix
        // by pointer; this system solves to x = (2, 3, -1).
        std::copy(&src[0][0], &src[0][0] + 12, &a[0][0]);
        benchmark::DoNotOptimize(gauss(&a[0][0], 3, x));
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_Gauss3);
