#pragma once

// Scalar helpers shared by the vector, matrix and culling code.

// 1/sqrt(x): the estimate refined by one Newton step. x is floored at the
// smallest normal float so that normalising a zero vector keeps it zero.
float ReciprocalSqrtFast(float x);

// The reciprocal-square-root estimate, no refinement, no floor. Exact, so that results are the
// same on every processor.
float ReciprocalSqrtEstimate(float x);

// The reciprocal estimate, no refinement; exact for the same reason.
float ReciprocalEstimate(float x);

float SquareRoot(float x);
float ArcCosine(float x);
float Tangent(float x);
