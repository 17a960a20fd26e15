#pragma once
/// The shape a UI Image shows, as triangles in the image's own unit square (u, v in 0..1, (0, 0) at
/// the lower-left corner). A renderer maps the square onto the image's rectangle and its picture.
///
/// Fill methods of a Filled image (fillOrigin numbering):
///  - Horizontal: 0 from the left, 1 from the right. Vertical: 0 from the bottom, 1 from the top.
///  - Radial90: pivots on a corner, 0 lower-left, 1 upper-left, 2 upper-right, 3 lower-right.
///  - Radial180: pivots on the middle of an edge, 0 bottom, 1 left, 2 top, 3 right.
///  - Radial360: pivots on the centre and starts toward an edge, 0 bottom, 1 right, 2 top, 3 left.
/// A radial fill sweeps fillAmount of its full angle, clockwise or not; the result is exact (the
/// rectangle's corners inside the sweep are vertices), so fillAmount 1 covers the whole square.
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/Image.h"

namespace backends::sdl {

/// Triangles (three points each) covering the filled part. Empty when nothing shows.
std::vector<engine::Vector2> FillTriangles(engine::ui::Image::FillMethod method, int origin, bool clockwise,
                                           float amount);
/// The same into `out` (cleared first), which keeps its capacity: no allocation once it is large enough.
void FillTriangles(engine::ui::Image::FillMethod method, int origin, bool clockwise, float amount,
                   std::vector<engine::Vector2>& out);

/// The filled part of a Horizontal or Vertical fill as a rectangle of the square (empty when nothing
/// shows); nullopt for the radial methods, whose shapes are not rectangles.
std::optional<engine::Rect> FillRectangle(engine::ui::Image::FillMethod method, int origin, float amount);

/// The two triangles of the whole square.
std::vector<engine::Vector2> FullSquare();

/// The area a triangle list covers (the sum of its triangles' unsigned areas).
float TriangleArea(const std::vector<engine::Vector2>& triangles);

}  // namespace backends::sdl
