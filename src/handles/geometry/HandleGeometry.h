// The stretch handle's geometry as plain values: the zone under the pointer, where a
// drag puts the handle, the bounds around a selection and how far the pointer may go.
// Nothing here knows a control or a window. Every sum is done on 64-bit values; the
// caller brings a result back into the 32-bit coordinate range once, at the end
// (TBounds64::Clamped).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/core/Geometry.h"
#include "handles/geometry/SnapIndex.h"

namespace handles {

// Which part of the handle a drag acts on, numbered as the layout and the zone table
// below number them. The enumerators are named in the namespace too, so a zone reads
// as zoneTop rather than TDragZone::zoneTop.
enum class TDragZone : std::uint8_t {
  zoneMove = 0,
  zoneTopLeft = 1,
  zoneTopRight = 2,
  zoneBottomLeft = 3,
  zoneBottomRight = 4,
  zoneTop = 5,
  zoneLeft = 6,
  zoneBottom = 7,
  zoneRight = 8,
};
using enum TDragZone;

// A control's bounds as Left, Top, Width, Height (the toolkit's TRect is left, top,
// right, bottom). All four zero means "none".
struct TControlBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool IsZero() const { return Left == 0 && Top == 0 && Width == 0 && Height == 0; }
  friend bool operator==(const TControlBounds&, const TControlBounds&) = default;
};

namespace geometry {

using I64 = std::int64_t;

constexpr int LeadMargin = 2;   // group bounds: left and top
constexpr int TrailMargin = 3;  // group bounds: right and bottom
constexpr int MinDragSize = 5;  // smallest handle a drag leaves

// Edges: right = left + width. Sizes of zero or below (a control set so from code) are
// kept as they are; nothing here puts the edges in order.
struct TEdges64 {
  I64 Left = 0;
  I64 Top = 0;
  I64 Right = 0;
  I64 Bottom = 0;
  static TEdges64 From(const tk::TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }
  friend bool operator==(const TEdges64&, const TEdges64&) = default;
};

// Left, top, width, height.
struct TBounds64 {
  I64 Left = 0;
  I64 Top = 0;
  I64 Width = 0;
  I64 Height = 0;
  static TBounds64 From(const TControlBounds& B) { return {B.Left, B.Top, B.Width, B.Height}; }
  [[nodiscard]] TControlBounds Clamped() const {
    return {tk::ClampToInt(Left), tk::ClampToInt(Top), tk::ClampToInt(Width), tk::ClampToInt(Height)};
  }
  friend bool operator==(const TBounds64&, const TBounds64&) = default;
};

struct TSize64 {
  I64 Width = 0;
  I64 Height = 0;
};

// The zone test, as a table: each row that matches overrides the rows before it, so on
// a small handle the later rows win. Edges are the handle's client rectangle's, taken
// at 0 and at the width/height (just beyond the last pixel); the mid-edge bands compare
// against the exact half size, which for integers is |2X - W| < 6.
//
//   row  horizontal          vertical            zone
//   1    |X - 0| < 5         |Y - 0| < 5         zoneTopLeft
//   2    |X - W| < 5         |Y - H| < 5         zoneBottomRight
//   3    |X - W| < 5         |Y - 0| < 5         zoneTopRight
//   4    |X - 0| < 5         |Y - H| < 5         zoneBottomLeft
//   5    |X - W/2| < 3       |Y - 0| < 5         zoneTop
//   6    |X - W/2| < 3       |Y - H| < 5         zoneBottom
//   7    |X - 0| < 5         |Y - H/2| < 3       zoneLeft
//   8    |X - W| < 5         |Y - H/2| < 3       zoneRight
//
// Where no row matches but the point lies on a grab square as the handle paints it (on
// the frame, the handle less its last column and row), the zone is that square's: the
// right and bottom rows measure from one pixel beyond the frame, and the middle ones
// from the handle's middle rather than the frame's, so on their own they miss a column
// or a row of some squares, and a press there would move the control instead of sizing
// it. Several squares hold the point only on a handle too small to tell them apart; the
// last in the table's order wins there too.
//
// Only a single attached control can be resized: when Resizable is false, and where no
// row or square matches, the zone is zoneMove. (X, Y) is in handle client coordinates.
[[nodiscard]] TDragZone ZoneAt(I64 X, I64 Y, I64 Width, I64 Height, bool Resizable);

// The grab squares of a frame whose edges are Left, Top, Right, Bottom (right and bottom
// exclusive), as the handle paints them and as ZoneAt hits them: one place, so the two
// cannot drift apart. The four corners come first (top-left, bottom-right, top-right,
// bottom-left), then the middles of the sides (top, bottom, left, right); each square is
// 5 pixels across and sizes its zone.
struct TGrabSquare {
  I64 Left, Top, Right, Bottom;
  TDragZone Zone;
};
inline constexpr int GrabSquareSize = 5;
inline constexpr std::size_t CornerSquares = 4;
[[nodiscard]] std::array<TGrabSquare, 8> GrabSquares(I64 Left, I64 Top, I64 Right, I64 Bottom);

// The zone a coarse pointer (a finger) takes: each grab square of a resizable handle
// claims a square area Side + 1 pixels across, centred on it, around the same drawn
// square; where claims overlap the square nearest the pixel's centre wins (the first in
// the table above's order on a tie). None where no claim holds the point, and for a
// handle that cannot be resized; the zone table then decides as for the mouse. Distance
// is the squared distance between the pixel's and the square's centres, in half pixels.
struct TCoarseZone {
  TDragZone Zone = zoneMove;
  I64 Distance = 0;
  friend bool operator==(const TCoarseZone&, const TCoarseZone&) = default;
};
[[nodiscard]] std::optional<TCoarseZone> CoarseZoneAt(I64 X, I64 Y, I64 Width, I64 Height, bool Resizable, I64 Side);

// Value on a grid of Step (never 0), truncating toward zero as C++ division does.
[[nodiscard]] inline I64 SnapToGrid(I64 Value, int Step) { return Value / Step * Step; }

// Where an edge carried by Travel lands on a grid of Step: SnapToGrid(Edge + Travel),
// except that an edge never moves against the travel (an edge off the grid would jump
// back to the line behind it) and stays where it is without travel on its axis.
[[nodiscard]] I64 SnapEdge(I64 Edge, I64 Travel, int Step);

// The handle bounds around a selection: the span of Members (the least left and top,
// the greatest right and bottom; a member of size zero or below counts like any other),
// LeadMargin out on the left and top, TrailMargin on the right and bottom. Adding one
// control to a selection is GroupBounds of {SelectionOf(the handle), the control}.
// All zero for no members.
[[nodiscard]] TBounds64 GroupBounds(std::span<const TEdges64> Members);

// The selection a handle of bounds B frames: B less its margins.
[[nodiscard]] inline TEdges64 SelectionOf(const TBounds64& B) {
  return {B.Left + LeadMargin, B.Top + LeadMargin, B.Left + B.Width - TrailMargin, B.Top + B.Height - TrailMargin};
}

// Pointer P (handle client coordinates) held inside the parent: no further left or up
// than the parent's client origin, and, when Parent is given, no further right or down
// than its outer size (the pointer may stand on its frame). Handle is the handle's
// left and top in the parent.
[[nodiscard]] tk::TPoint ClampPointer(tk::TPoint P, I64 HandleLeft, I64 HandleTop,
                                      const std::optional<TSize64>& Parent);

// A snap guide: a line in parent client coordinates (a column when Vertical, else a
// row) and the span it covers.
struct TGuide {
  bool Vertical = false;
  I64 At = 0;
  I64 Lo = 0;
  I64 Hi = 0;
  friend bool operator==(const TGuide&, const TGuide&) = default;
};

struct TDragInput {
  TBounds64 Handle;            // the handle's bounds in its parent
  TDragZone Zone = zoneMove;
  I64 DX = 0;                  // pointer travel since the drag's origin
  I64 DY = 0;
  int GridX = 1;               // never 0
  int GridY = 1;
  // The other controls' lines; none: the grid alone decides.
  const TSnapIndex* Targets = nullptr;
  I64 SnapDistance = 0;
};

// The handle bounds a drag produces. What snaps is the attached controls' own edge (the
// handle's edge less its margin) carried by the pointer, so with a grid of 1 the
// controls travel exactly as far as the pointer. With cl = L+2, ct = T+2, cr = L+W-3
// and cb = T+H-3 the controls' edges and Ex/Ey = SnapEdge on the X or Y grid:
//
//   zone             new Left          new Top           new Width         new Height
//   zoneMove         Ex(cl,dx)-2       Ey(ct,dy)-2       W                 H
//   zoneTopLeft      Ex(cl,dx)-2       Ey(ct,dy)-2       W-(NL-L)          H-(NT-T)
//   zoneTopRight     L                 Ey(ct,dy)-2       Ex(cr,dx)+3-L     H-(NT-T)
//   zoneBottomLeft   Ex(cl,dx)-2       T                 W-(NL-L)          Ey(cb,dy)+3-T
//   zoneBottomRight  L                 T                 Ex(cr,dx)+3-L     Ey(cb,dy)+3-T
//   zoneTop          L                 Ey(ct,dy)-2       W                 H-(NT-T)
//   zoneLeft         Ex(cl,dx)-2       T                 W-(NL-L)          H
//   zoneBottom       L                 T                 W                 Ey(cb,dy)+3-T
//   zoneRight        L                 T                 Ex(cr,dx)+3-L     H
//
// then width and height below 5 become 5 (left and top are not adjusted). A zone value
// beyond zoneRight (cast from a number) is a move.
//
// With Targets, an edge (for a move: the selection's edges and centre) that comes
// within SnapDistance of another control's line takes that line's value in place of
// Sx/Sy on its axis; the selection is the handle less its margins. Guides, when given,
// receives the lines the result stands on.
[[nodiscard]] TBounds64 DragBounds(const TDragInput& In, std::vector<TGuide>* Guides = nullptr);

// Whether a rectangle at (Left, Top) of Width x Height lies wholly inside the band
// spanned by corners A and B, its edges on the band's counting as inside. In 64 bits: a
// band between far corners is wider than an int holds.
bool BandHolds(tk::TPoint A, tk::TPoint B, std::int64_t Left, std::int64_t Top, std::int64_t Width,
               std::int64_t Height);

}  // namespace geometry
}  // namespace handles
