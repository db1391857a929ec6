// The yardstick of the frame benchmarks: the same scenes drawn by Mesa's software OpenGL
// (llvmpipe through OSMesa), built into the benchmark when OSMesa is installed.
#pragma once

#include <benchmark/benchmark.h>

namespace LlvmpipeFrames {

/// Whether an OSMesa context could be made (made on the first call). llvmpipe runs as many
/// threads as LP_NUM_THREADS says, by default as many as the CPUs this process may run on.
bool available();
/// The Gouraud-lit sphere of 2 x n x n triangles, vertex data in buffer objects, to glFinish.
void shellGouraud(benchmark::State& state, int n);
/// The benchmark cloud as one-pixel points.
void pointCloud(benchmark::State& state);

} // namespace LlvmpipeFrames
