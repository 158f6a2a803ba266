#pragma once

// Scalar helpers shared by the vector, matrix and culling code.

// 1/sqrt(x): the processor's estimate refined by one Newton step. x is floored at the
// smallest normal float so that normalising a zero vector keeps it zero.
float ReciprocalSqrtFast(float x);

// The raw reciprocal-square-root estimate (about 12 bits), no refinement, no floor.
float ReciprocalSqrtEstimate(float x);

// The raw reciprocal estimate (about 12 bits), no refinement.
float ReciprocalEstimate(float x);

float SquareRoot(float x);
float ArcCosine(float x);
float Tangent(float x);
