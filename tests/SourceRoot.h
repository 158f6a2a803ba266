#pragma once
// The checkout the tests were built from, for fixtures kept beside the tests and for the game
// data. The compiler cache makes __FILE__ relative to the build, so tests must not derive
// paths from it.

#include <filesystem>

const std::filesystem::path& SourceRoot();
// The data folder the build generates from data-src/ (the torva_data target), as the
// program reads it.
const std::filesystem::path& GeneratedDataRoot();
