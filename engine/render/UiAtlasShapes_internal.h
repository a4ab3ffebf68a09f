#pragma once
// Inside the renderer; callers keep out. The generated shapes of the UI atlas (icons, plain and
// rounded sprites), each drawn as coverage in a 128-pixel cell. Drawing them all takes about 15 ms,
// so the build draws them once (tools/bake_ui_atlas) and the engine carries the result
// (BakedShapeAlpha); the drawing itself serves the build and the test that the two agree.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

constexpr int kCellSize = 128;
constexpr size_t kShapeCellBytes = static_cast<size_t>(kCellSize) * kCellSize;

size_t ShapeCount();
const char* ShapeName(size_t cell);
float ShapeBorder(size_t cell); // of a sliced sprite, in atlas pixels (0: not sliced)

// Every cell's coverage (0..255), cell after cell, rows from the top.
std::vector<uint8_t> RasteriseShapeCells();

// The same, drawn at build time: ShapeCount() x kShapeCellBytes bytes.
const uint8_t* BakedShapeAlpha();
size_t BakedShapeAlphaSize();

} // namespace engine::detail
