// Points and half-open rectangles: the one rectangle rule that painting and hit
// testing share (right = left + width; a point on the right or bottom edge is outside).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace tk {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Clamps a 64-bit intermediate back into the 32-bit coordinate range on purpose,
// so sums of extreme coordinates saturate instead of overflowing.
inline int ClampToInt(std::int64_t V) {
  return static_cast<int>(std::clamp<std::int64_t>(V, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// P relative to an origin, saturating instead of overflowing: controls may stand
// anywhere in the 32-bit range.
inline TPoint Relative(TPoint P, TPoint Origin) {
  return {ClampToInt(std::int64_t{P.X} - Origin.X), ClampToInt(std::int64_t{P.Y} - Origin.Y)};
}

// Every operation that answers with a value leaves the rectangle as it is: a call
// whose answer is dropped did nothing, so the compiler refuses it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  [[nodiscard]] static TRect FromBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    return {ALeft, ATop, ClampToInt(std::int64_t{ALeft} + AWidth),
            ClampToInt(std::int64_t{ATop} + AHeight)};
  }
  [[nodiscard]] int Width() const { return ClampToInt(std::int64_t{Right} - Left); }
  [[nodiscard]] int Height() const { return ClampToInt(std::int64_t{Bottom} - Top); }
  [[nodiscard]] bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  [[nodiscard]] bool Contains(TPoint P) const { return Left <= P.X && P.X < Right && Top <= P.Y && P.Y < Bottom; }
  [[nodiscard]] bool Contains(const TRect& R) const {
    return R.IsEmpty() || (Left <= R.Left && Top <= R.Top && R.Right <= Right && R.Bottom <= Bottom);
  }
  [[nodiscard]] TRect Offset(int DX, int DY) const {
    return {ClampToInt(std::int64_t{Left} + DX), ClampToInt(std::int64_t{Top} + DY),
            ClampToInt(std::int64_t{Right} + DX), ClampToInt(std::int64_t{Bottom} + DY)};
  }
  [[nodiscard]] TRect Inflate(int DX, int DY) const {
    return {ClampToInt(std::int64_t{Left} - DX), ClampToInt(std::int64_t{Top} - DY),
            ClampToInt(std::int64_t{Right} + DX), ClampToInt(std::int64_t{Bottom} + DY)};
  }
  [[nodiscard]] TRect Intersect(const TRect& O) const {
    TRect R{std::max(Left, O.Left), std::max(Top, O.Top), std::min(Right, O.Right),
            std::min(Bottom, O.Bottom)};
    return R.IsEmpty() ? TRect{} : R;
  }
  [[nodiscard]] bool Intersects(const TRect& O) const { return !Intersect(O).IsEmpty(); }
  // Bounding union; an empty side contributes nothing.
  [[nodiscard]] TRect Union(const TRect& O) const {
    if (IsEmpty()) return O;
    if (O.IsEmpty()) return *this;
    return {std::min(Left, O.Left), std::min(Top, O.Top), std::max(Right, O.Right),
            std::max(Bottom, O.Bottom)};
  }
  // Left/Top/Right/Bottom swapped into order, as the platform does for figures.
  [[nodiscard]] TRect Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
            std::max(Top, Bottom)};
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int ALeft, int ATop, int ARight, int ABottom) { return {ALeft, ATop, ARight, ABottom}; }
inline TPoint Point(int AX, int AY) { return {AX, AY}; }

// The platform's point-in-rectangle rule: left and top inside, right and bottom outside.
inline bool PtInRect(const TRect& R, TPoint P) { return R.Contains(P); }

// The smallest rectangle holding all of Rects (empty ones add nothing).
[[nodiscard]] inline TRect BoundingBox(const std::vector<TRect>& Rects) {
  TRect Box;
  for (const TRect& R : Rects) Box = Box.Union(R);
  return Box;
}

// Adds R to a short list of rectangles: R absorbs every rectangle it overlaps or shares
// an edge with (corner-only neighbours stay apart), and past MaxRects the list becomes
// its bounding box. Keeps damage and upload lists short however many small changes come.
inline void AddCoalesced(std::vector<TRect>& Rects, TRect R, std::size_t MaxRects) {
  if (R.IsEmpty()) return;
  const auto ShouldMerge = [](const TRect& A, const TRect& B) {
    const bool XOverlap = A.Left < B.Right && B.Left < A.Right;
    const bool YOverlap = A.Top < B.Bottom && B.Top < A.Bottom;
    const bool XTouch = A.Left <= B.Right && B.Left <= A.Right;
    const bool YTouch = A.Top <= B.Bottom && B.Top <= A.Bottom;
    return (XOverlap && YTouch) || (YOverlap && XTouch);
  };
  // A merged rectangle can reach others it did not touch before: repeat until stable.
  for (bool Merged = true; Merged;) {
    Merged = false;
    for (std::size_t I = 0; I < Rects.size(); ++I) {
      if (ShouldMerge(Rects[I], R)) {
        R = R.Union(Rects[I]);
        Rects[I] = Rects.back();
        Rects.pop_back();
        Merged = true;
        break;
      }
    }
  }
  Rects.push_back(R);
  if (Rects.size() > MaxRects) Rects.assign(1, BoundingBox(Rects));
}

// Takes Hole out of Region, a list of disjoint rectangles, leaving it disjoint: each
// rectangle Hole overlaps becomes at most four, the bands above and below the overlap
// over its whole width and the pieces left and right of it between them.
void SubtractRect(std::vector<TRect>& Region, const TRect& Hole);

// SubtractRect, unless Area holds MaxPieces rectangles or more already: then it stays
// as it is, covering a little more than asked rather than being cut ever finer. Area
// always still holds what it held less Hole.
void Cover(std::vector<TRect>& Area, const TRect& Hole, std::size_t MaxPieces);

}  // namespace tk
