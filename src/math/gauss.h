// Gaussian elimination for the small dense linear systems of the geometry code.
//
// The caller owns both arrays; the solver has no state and allocates nothing.
// It overwrites the coefficient matrix, and writes the unknowns only when the
// system is solvable.
#pragma once

// Solves the n×n system held as an augmented n×(n+1) matrix of doubles in row
// order (each row: coefficients, then right-hand side) with partial pivoting.
// Returns 0 and the unknowns in x, or 1 for a singular system, x untouched.
int gauss(double* a, int n, double* x);
