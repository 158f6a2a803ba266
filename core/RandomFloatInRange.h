#pragma once

// A float uniform in [min, max) from the engine's random generator.
float RandomFloatInRange(float min, float max);
