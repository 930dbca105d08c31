// Arranging the attached controls against each other: aligning edges and centres,
// centring the selection in its parent, spacing evenly, giving one size. The commands
// as plain values and the geometry of each as a pure function; TStretchHandle::Arrange
// applies them to the controls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "handles/geometry/HandleGeometry.h"

namespace handles {

// The commands. A centre is the left edge plus half the width, rounded down (the top
// edge plus half the height down), so a control is centred on c by Left = c - Width / 2
// rounded down. "The box" is the selection's bounding box: the least left and top, the
// greatest right (Left + Width) and bottom. Every result is exact: the grid does not
// apply.
//
//   command               needs   what changes
//   acAlignLefts          2       every Left becomes the least left edge
//   acAlignHorzCentres    2       every centre becomes the box's centre
//   acAlignRights         2       every right edge becomes the greatest right edge
//   acAlignTops           2       every Top becomes the least top edge
//   acAlignVertCentres    2       every middle becomes the box's middle
//   acAlignBottoms        2       every bottom edge becomes the greatest bottom edge
//   acCentreHorz          1       the selection moves as one block so that the box's
//                                 Left is (ClientWidth - box width) / 2, rounded down
//   acCentreVert          1       the same down: the box's Top is
//                                 (ClientHeight - box height) / 2, rounded down
//   acSpaceHorz           3       ordered by left edge (ties in attached order), the
//                                 first and the last keep their places; the free space
//                                 F = last.Left + last.Width - first.Left - (sum of the
//                                 widths) is shared out as gaps g = F / (n - 1) rounded
//                                 down, the remainder F - g (n - 1) one pixel each to
//                                 the first gaps in order. F may be negative: the
//                                 controls then overlap equally.
//   acSpaceVert           3       the same down, with tops and heights
//   acSameWidth           2       every Width becomes the first attached control's
//   acSameHeight          2       every Height becomes the first attached control's
//   acSameSize            2       both; left and top edges stay
//
// Keep the order: menus list the commands by it.
enum class TArrangeCommand : std::uint8_t {
  acAlignLefts,
  acAlignHorzCentres,
  acAlignRights,
  acAlignTops,
  acAlignVertCentres,
  acAlignBottoms,
  acCentreHorz,
  acCentreVert,
  acSpaceHorz,
  acSpaceVert,
  acSameWidth,
  acSameHeight,
  acSameSize,
};
constexpr int ArrangeCommandCount = 13;

// The fewest attached controls the command acts on.
[[nodiscard]] int ArrangeMinimum(TArrangeCommand Command);

namespace geometry {

// The members' bounds after Command, in the members' order; Client is the parent's
// client size (used by the centring commands only). With fewer members than the
// command needs, or an unknown command, the members come back as they are. The
// results are clamped to the 32-bit range once, at the end.
[[nodiscard]] std::vector<TControlBounds> ArrangeBounds(TArrangeCommand Command,
                                                       std::span<const TControlBounds> Members,
                                                       TSize64 Client);

}  // namespace geometry
}  // namespace handles
