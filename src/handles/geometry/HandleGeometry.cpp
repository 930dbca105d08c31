/*
 * Works out the stretch handle's geometry as 64-bit values: which zone a mouse or finger press
 * lands on, where the grab squares sit, the bounds around a group, and where a drag leaves the
 * handle. ZoneAt first tries its edge-band table and then falls back on GrabSquares, which is also
 * the layout the handle paints, so hits and paint agree. DragBounds chooses which edges a zone
 * moves. Each moving edge is snapped either to a TSnapIndex line within SnapDistance or, failing
 * that, to the grid through SnapEdge. The minimum size is applied next, and then the guides for
 * matched lines that the result still stands on.
 */
#include "handles/geometry/HandleGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace handles::geometry {

TDragZone ZoneAt(I64 X, I64 Y, I64 Width, I64 Height, bool Resizable) {
  if (!Resizable) return zoneMove;
  // Near holds within 4 pixels either side; NearMid compares doubled values so an odd size needs
  // no rounding: Width 11 gives |2X - 11| < 6, so X 3 through 8.
  const auto Near = [](I64 A, I64 Edge) { return std::llabs(A - Edge) < 5; };
  const auto NearMid = [](I64 A, I64 Size) { return std::llabs(2 * A - Size) < 6; };
  const bool AtLeft = Near(X, 0), AtRight = Near(X, Width);
  const bool AtTop = Near(Y, 0), AtBottom = Near(Y, Height);
  const bool AtMidX = NearMid(X, Width), AtMidY = NearMid(Y, Height);
  const struct {
    bool Match;
    TDragZone Zone;
  } Rows[] = {
      {AtLeft && AtTop, zoneTopLeft},     {AtRight && AtBottom, zoneBottomRight},
      {AtRight && AtTop, zoneTopRight},   {AtLeft && AtBottom, zoneBottomLeft},
      {AtMidX && AtTop, zoneTop},         {AtMidX && AtBottom, zoneBottom},
      {AtLeft && AtMidY, zoneLeft},       {AtRight && AtMidY, zoneRight},
  };
  TDragZone Zone = zoneMove;
  // Every matching row overwrites the one before, so the last match wins: on Width 8, Height 20 at
  // (4, 0), X is near both sides and the middle, so TopLeft, TopRight and Top all match and
  // zoneTop results.
  for (const auto& Row : Rows)
    if (Row.Match) Zone = Row.Zone;
  // The grab squares are only consulted when no band matched; among them the last square holding
  // the point wins, with half-open right and bottom.
  if (Zone != zoneMove) return Zone;
  // The squares as painted, on the frame (0, 0, W - 1, H - 1).
  for (const TGrabSquare& Q : GrabSquares(0, 0, Width - 1, Height - 1))
    if (X >= Q.Left && X < Q.Right && Y >= Q.Top && Y < Q.Bottom) Zone = Q.Zone;
  return Zone;
}

std::array<TGrabSquare, 8> GrabSquares(I64 Left, I64 Top, I64 Right, I64 Bottom) {
  constexpr I64 S = GrabSquareSize;
  // The middle squares stand from 2 before to 2 after the middles of the sides.
  const I64 MidX = Left + (Right - Left) / 2, MidY = Top + (Bottom - Top) / 2;
  // Corners sit flush with the frame; right and bottom are exclusive, so Right - S .. Right covers
  // the last S columns. For a frame 0..10, MidX is 5 and the top square spans 3..8.
  return {{
      {Left, Top, Left + S, Top + S, zoneTopLeft},
      {Right - S, Bottom - S, Right, Bottom, zoneBottomRight},
      {Right - S, Top, Right, Top + S, zoneTopRight},
      {Left, Bottom - S, Left + S, Bottom, zoneBottomLeft},
      {MidX - 2, Top, MidX + 3, Top + S, zoneTop},
      {MidX - 2, Bottom - S, MidX + 3, Bottom, zoneBottom},
      {Left, MidY - 2, Left + S, MidY + 3, zoneLeft},
      {Right - S, MidY - 2, Right, MidY + 3, zoneRight},
  }};
}

std::optional<TCoarseZone> CoarseZoneAt(I64 X, I64 Y, I64 Width, I64 Height, bool Resizable, I64 Side) {
  // A Side of zero or below claims nothing, so the caller falls back on ZoneAt.
  if (!Resizable || Side <= 0) return std::nullopt;
  // Centres in half pixels, from where Paint puts the squares: corners flush with the
  // frame, mid-edge squares from half the size less two.
  const I64 L = 5, T = 5, R = 2 * Width - 5, B = 2 * Height - 5;
  // The centre of pixel column Width / 2 in half pixels (2c + 1): Width 11 gives 11, that is 5.5.
  const I64 MX = 2 * (Width / 2) + 1, MY = 2 * (Height / 2) + 1;
  const struct {
    I64 CX, CY;
    TDragZone Zone;
  } Squares[] = {
      {L, T, zoneTopLeft},  {R, B, zoneBottomRight}, {R, T, zoneTopRight}, {L, B, zoneBottomLeft},
      {MX, T, zoneTop},     {MX, B, zoneBottom},     {L, MY, zoneLeft},    {R, MY, zoneRight},
  };
  // The pointed pixel's centre, in the same half-pixel units as the square centres.
  const I64 PX = 2 * X + 1, PY = 2 * Y + 1;
  std::optional<TCoarseZone> Best;
  for (const auto& S : Squares) {
    const I64 DX = PX - S.CX, DY = PY - S.CY;
    // A claim is a square: both offsets must be within Side half pixels.
    if (std::llabs(DX) > Side || std::llabs(DY) > Side) continue;
    const I64 D = DX * DX + DY * DY;
    // Strict less-than keeps the earlier square on equal distance.
    if (!Best || D < Best->Distance) Best = TCoarseZone{S.Zone, D};
  }
  return Best;
}

TBounds64 GroupBounds(std::span<const TEdges64> Members) {
  // No members gives all-zero bounds.
  if (Members.empty()) return {};
  TEdges64 U = Members.front();
  for (const TEdges64& M : Members.subspan(1)) {
    U.Left = std::min(U.Left, M.Left);
    U.Top = std::min(U.Top, M.Top);
    U.Right = std::max(U.Right, M.Right);
    U.Bottom = std::max(U.Bottom, M.Bottom);
  }
  // Example: one member {10, 10, 30, 20} gives left 8, top 8, width 30 + 3 - 8 = 25 and height 15.
  const I64 L = U.Left - LeadMargin, T = U.Top - LeadMargin;
  return {L, T, U.Right + TrailMargin - L, U.Bottom + TrailMargin - T};
}

I64 SnapEdge(I64 Edge, I64 Travel, int Step) {
  // Without travel the edge stays put even when it is off the grid.
  if (Travel == 0) return Edge;
  // Edge 13, Step 8: Travel 5 gives 16; Travel 2 gives 8, which is behind the edge, so 13 stays.
  // Truncation toward zero means Edge -3, Travel -2 gives 0, which also keeps -3.
  const I64 Snapped = SnapToGrid(Edge + Travel, Step);
  // An edge off the grid would otherwise jump back to the grid line behind it.
  if ((Travel > 0 && Snapped < Edge) || (Travel < 0 && Snapped > Edge)) return Edge;
  return Snapped;
}

tk::TPoint ClampPointer(tk::TPoint P, I64 HandleLeft, I64 HandleTop, const std::optional<TSize64>& Parent) {
  I64 X = P.X, Y = P.Y;
  // -HandleLeft is the parent's client x = 0 in handle coordinates.
  X = std::max(X, -HandleLeft);
  Y = std::max(Y, -HandleTop);
  if (Parent) {
    X = std::min(X, Parent->Width - HandleLeft);
    Y = std::min(Y, Parent->Height - HandleTop);
  }
  // The sums stay 64-bit until this single narrowing to int.
  return {tk::ClampToInt(X), tk::ClampToInt(Y)};
}

TBounds64 DragBounds(const TDragInput& In, std::vector<TGuide>* Guides) {
  const I64 L = In.Handle.Left, T = In.Handle.Top, W = In.Handle.Width, H = In.Handle.Height;
  const I64 DX = In.DX, DY = In.DY;
  const TDragZone Zone = In.Zone;

  // Which edges move on each axis: the leading one, the trailing one, or (a move) both.
  const bool Move = Zone == zoneMove || Zone > zoneRight;
  const bool LeadX = Move || Zone == zoneTopLeft || Zone == zoneBottomLeft || Zone == zoneLeft;
  const bool TrailX = Move || Zone == zoneTopRight || Zone == zoneBottomRight || Zone == zoneRight;
  const bool LeadY = Move || Zone == zoneTopLeft || Zone == zoneTopRight || Zone == zoneTop;
  const bool TrailY = Move || Zone == zoneBottomLeft || Zone == zoneBottomRight || Zone == zoneBottom;
  TSnapIndex::TMatch MX, MY;
  I64 OffsetX[3] = {0, 0, 0}, OffsetY[3] = {0, 0, 0};  // feature -> its distance from the lead edge
  bool TrailMatchX = false, TrailMatchY = false;
  if (In.Targets) {
    const TSnapIndex& Index = *In.Targets;
    // The selection's size, held at zero for a handle no larger than its margins.
    const I64 SW = std::max<I64>(W - LeadMargin - TrailMargin, 0);
    const I64 SH = std::max<I64>(H - LeadMargin - TrailMargin, 0);
    const I64 SL = L + DX + LeadMargin, ST = T + DY + LeadMargin;
    if (Move) {
      // A move snaps any of the selection's lead edge, centre or trail edge, whichever is nearest
      // a line.
      const I64 FX[3] = {SL, SL + SW / 2, SL + SW}, FY[3] = {ST, ST + SH / 2, ST + SH};
      MX = Index.NearestX(FX, In.SnapDistance);
      MY = Index.NearestY(FY, In.SnapDistance);
      // The offsets turn a matched feature back into the selection's left or top.
      OffsetX[1] = SW / 2, OffsetX[2] = SW, OffsetY[1] = SH / 2, OffsetY[2] = SH;
    } else {
      // A resize queries one edge per axis, the one the zone moves; zoneTop, for instance, makes
      // no X query.
      const I64 EX = LeadX ? SL : L + W + DX - TrailMargin;
      const I64 EY = LeadY ? ST : T + H + DY - TrailMargin;
      if (LeadX || TrailX) MX = Index.NearestX({&EX, 1}, In.SnapDistance);
      if (LeadY || TrailY) MY = Index.NearestY({&EY, 1}, In.SnapDistance);
      TrailMatchX = TrailX && MX.Found;
      TrailMatchY = TrailY && MY.Found;
    }
  }
  // The controls' own edges are what snaps (the handle's edge less its margin would put
  // them off the pointer's travel by the margin); see SnapEdge for the direction rule.
  const auto SnappedLeft = [&] {
    if (MX.Found) return MX.Line.Value - OffsetX[MX.Feature] - LeadMargin;
    return SnapEdge(L + LeadMargin, DX, In.GridX) - LeadMargin;
  };
  const auto SnappedTop = [&] {
    if (MY.Found) return MY.Line.Value - OffsetY[MY.Feature] - LeadMargin;
    return SnapEdge(T + LeadMargin, DY, In.GridY) - LeadMargin;
  };
  const auto SnappedWidth = [&] {
    // The line is the controls' exclusive right edge; the handle extends TrailMargin beyond it.
    if (TrailMatchX) return MX.Line.Value + TrailMargin - L;
    return SnapEdge(L + W - TrailMargin, DX, In.GridX) + TrailMargin - L;
  };
  const auto SnappedHeight = [&] {
    if (TrailMatchY) return MY.Line.Value + TrailMargin - T;
    return SnapEdge(T + H - TrailMargin, DY, In.GridY) + TrailMargin - T;
  };

  // Edges a zone does not move keep their values.
  I64 NL = L, NT = T, NW = W, NH = H;
  // A left or top edge drag keeps the opposite edge where it is.
  switch (Zone) {
    case zoneTopLeft:
      NL = SnappedLeft();
      NT = SnappedTop();
      NW = W - (NL - L);
      NH = H - (NT - T);
      break;
    case zoneTopRight:
      NT = SnappedTop();
      NW = SnappedWidth();
      NH = H - (NT - T);
      break;
    case zoneBottomLeft:
      NL = SnappedLeft();
      NW = W - (NL - L);
      NH = SnappedHeight();
      break;
    case zoneBottomRight:
      NW = SnappedWidth();
      NH = SnappedHeight();
      break;
    case zoneTop:
      NT = SnappedTop();
      NH = H - (NT - T);
      break;
    case zoneLeft:
      NL = SnappedLeft();
      NW = W - (NL - L);
      break;
    case zoneBottom:
      NH = SnappedHeight();
      break;
    case zoneRight:
      NW = SnappedWidth();
      break;
    default:  // zoneMove, and any value out of range
      NL = SnappedLeft();
      NT = SnappedTop();
      break;
  }
  // Applied after the lead edge moved, so a too-small left or top drag pushes the far edge out
  // instead: zoneLeft ending at width 2 becomes 5.
  NW = std::max<I64>(NW, MinDragSize);
  NH = std::max<I64>(NH, MinDragSize);
  if (Guides && (MX.Found || MY.Found)) {
    // A guide runs along the matched line over both the selection and the line's
    // controls; one that the minimum size pushed off its line is not shown.
    const I64 SL = NL + LeadMargin, ST = NT + LeadMargin;
    const I64 SR = NL + NW - TrailMargin, SB = NT + NH - TrailMargin;
    const auto Add = [Guides](const TSnapIndex::TMatch& M, bool Vertical, I64 Lead, I64 Trail, bool Last, I64 Lo,
                              I64 Hi) {
      const I64 Edge = M.Line.Value;
      const I64 Offset = Last ? Trail - Edge : Lead + (Trail - Lead) / 2 - Edge;
      // A lead match must still sit on the lead edge, a trail match on the trail edge; the minimum
      // size can have moved it off.
      const bool OnLine = M.Feature == 0 && !Last ? Lead == Edge : Offset == 0;
      if (!OnLine) return;
      // A right or bottom edge lies just beyond the last pixel: the line is drawn on it.
      Guides->push_back({Vertical, Last ? Edge - 1 : Edge, std::min(Lo, M.Line.Lo), std::max(Hi, M.Line.Hi)});
    };
    // In a move the trail feature is index 2; in a resize only a trail-edge match counts as last.
    const auto LastOf = [Move](const TSnapIndex::TMatch& M, bool TrailMatch) {
      return Move ? M.Feature == 2 : TrailMatch;
    };
    if (MX.Found) {
      const bool Last = LastOf(MX, TrailMatchX);
      // The centre is recomputed with the same round-down as TSnapIndex::Centre before its guide
      // is shown.
      if (Move && MX.Feature == 1) {
        if (SL + (SR - SL) / 2 == MX.Line.Value)
          Guides->push_back({true, MX.Line.Value, std::min(ST, MX.Line.Lo), std::max(SB, MX.Line.Hi)});
      } else {
        Add(MX, true, SL, SR, Last, ST, SB);
      }
    }
    if (MY.Found) {
      const bool Last = LastOf(MY, TrailMatchY);
      if (Move && MY.Feature == 1) {
        if (ST + (SB - ST) / 2 == MY.Line.Value)
          Guides->push_back({false, MY.Line.Value, std::min(SL, MY.Line.Lo), std::max(SR, MY.Line.Hi)});
      } else {
        Add(MY, false, ST, SB, Last, SL, SR);
      }
    }
  }
  return {NL, NT, NW, NH};
}

bool BandHolds(tk::TPoint A, tk::TPoint B, std::int64_t Left, std::int64_t Top, std::int64_t Width,
               std::int64_t Height) {
  // Corners are put in order first, so a band dragged in any direction works.
  const std::int64_t L = std::min<std::int64_t>(A.X, B.X), R = std::max<std::int64_t>(A.X, B.X);
  const std::int64_t T = std::min<std::int64_t>(A.Y, B.Y), Bo = std::max<std::int64_t>(A.Y, B.Y);
  // Left + Width is the exclusive right edge, compared inclusively with the band's.
  return L <= Left && T <= Top && Left + Width <= R && Top + Height <= Bo;
}

}  // namespace handles::geometry
