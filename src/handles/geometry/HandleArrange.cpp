/*
 * Computes the bounds that each arrange command gives a set of controls, as pure arithmetic on
 * 64-bit copies. ArrangeBounds widens each member, checks the member count against ArrangeMinimum,
 * hands the vector to one helper per command family and clamps the results back once. Helpers
 * reach either axis through Axis, which yields pointers to a bound's leading edge and extent, so
 * one routine serves both directions. Each helper reads M.front() or Order.front(), so it relies
 * on the minimum check to rule out an empty vector.
 */
#include "handles/geometry/HandleArrange.h"

#include <algorithm>
#include <memory>
#include <numeric>


namespace handles {

using geometry::I64;
using geometry::TBounds64;

// Centring moves the selection as one block, so one control is enough; spacing keeps the first and
// last fixed and needs at least one control between them.
int ArrangeMinimum(TArrangeCommand Command) {
  switch (Command) {
    case TArrangeCommand::acCentreHorz:
    case TArrangeCommand::acCentreVert: return 1;
    case TArrangeCommand::acSpaceHorz:
    case TArrangeCommand::acSpaceVert: return 3;
    default: return 2;
  }
}

namespace geometry {

namespace {

// Division rounding down, whatever the signs (C++ truncates toward zero).
I64 FloorDiv(I64 A, I64 B) {
  const I64 Q = A / B;
  // Corrects truncation when the division is inexact and the signs differ, e.g. FloorDiv(-7, 2): Q
  // is -3 and the remainder is -1, so the result is -4.
  return (A % B != 0 && ((A < 0) != (B < 0))) ? Q - 1 : Q;
}

// One axis of a member's bounds: its leading edge and its extent.
struct TSpan {
  // Pointers into the caller's TBounds64; valid only while that bound lives.
  I64* Lead;
  I64* Size;
};

TSpan Axis(TBounds64& B, bool Horizontal) {
  return Horizontal ? TSpan{&B.Left, &B.Width} : TSpan{&B.Top, &B.Height};
}

void AlignLeading(std::vector<TBounds64>& M, bool H) {
  // Seeded from the first member, so no start value has to be invented; visiting the front again
  // in the loop changes nothing.
  I64 Least = *Axis(M.front(), H).Lead;
  for (TBounds64& B : M) Least = std::min(Least, *Axis(B, H).Lead);
  for (TBounds64& B : M) *Axis(B, H).Lead = Least;
}

void AlignTrailing(std::vector<TBounds64>& M, bool H) {
  I64 Greatest = *Axis(M.front(), H).Lead + *Axis(M.front(), H).Size;
  for (TBounds64& B : M) Greatest = std::max(Greatest, *Axis(B, H).Lead + *Axis(B, H).Size);
  for (TBounds64& B : M) *Axis(B, H).Lead = Greatest - *Axis(B, H).Size;
}

// The box's leading and trailing edges on one axis.
std::pair<I64, I64> Box(std::vector<TBounds64>& M, bool H) {
  I64 Lo = *Axis(M.front(), H).Lead, Hi = Lo + *Axis(M.front(), H).Size;
  for (TBounds64& B : M) {
    const TSpan S = Axis(B, H);
    Lo = std::min(Lo, *S.Lead);
    Hi = std::max(Hi, *S.Lead + *S.Size);
  }
  return {Lo, Hi};
}

void AlignCentres(std::vector<TBounds64>& M, bool H) {
  const auto [Lo, Hi] = Box(M, H);
  // Example: a box from 10 to 25 has its centre at 10 + 7 = 17, so a control 6 wide gets Lead 17 -
  // 3 = 14.
  const I64 Centre = Lo + FloorDiv(Hi - Lo, 2);
  for (TBounds64& B : M) *Axis(B, H).Lead = Centre - FloorDiv(*Axis(B, H).Size, 2);
}

void CentreInClient(std::vector<TBounds64>& M, bool H, I64 ClientSize) {
  const auto [Lo, Hi] = Box(M, H);
  // Example: client 100 and a box from 10 to 40 give FloorDiv(70, 2) = 35 and a shift of 25, so
  // the box lands at 35.
  const I64 Shift = FloorDiv(ClientSize - (Hi - Lo), 2) - Lo;
  for (TBounds64& B : M) *Axis(B, H).Lead += Shift;
}

void SpaceEvenly(std::vector<TBounds64>& M, bool H) {
  const std::size_t N = M.size();
  std::vector<std::size_t> Order(N);
  std::iota(Order.begin(), Order.end(), std::size_t{0});
  // The stable sort keeps the attached order among members with equal leading edges.
  std::stable_sort(Order.begin(), Order.end(),
                   [&M, H](std::size_t A, std::size_t B) { return *Axis(M[A], H).Lead < *Axis(M[B], H).Lead; });
  TBounds64& First = M[Order.front()];
  TBounds64& Last = M[Order.back()];
  I64 Sum = 0;
  for (TBounds64& B : M) Sum += *Axis(B, H).Size;
  const I64 Free = *Axis(Last, H).Lead + *Axis(Last, H).Size - *Axis(First, H).Lead - Sum;
  const I64 Gaps = static_cast<I64>(N) - 1;
  // Free may be negative; rounding down keeps Remainder within 0 .. Gaps - 1, e.g. Free -5 over 2
  // gaps gives Gap -3 and Remainder 1.
  const I64 Gap = FloorDiv(Free, Gaps);
  const I64 Remainder = Free - Gap * Gaps;  // 0 .. Gaps - 1
  I64 At = *Axis(First, H).Lead;
  for (std::size_t I = 0; I < N; ++I) {
    const TSpan S = Axis(M[Order[I]], H);
    *S.Lead = At;
    // Example: Free 10 over 3 gaps gives Gap 3 and Remainder 1, so the gaps are 4, 3, 3. The last
    // member lands exactly where it started, because Free was measured up to its trailing edge.
    At += *S.Size + Gap + (static_cast<I64>(I) < Remainder ? 1 : 0);
  }
}

void SameSize(std::vector<TBounds64>& M, bool Width, bool Height) {
  // The model is the first member in the members' order, not the first by position.
  const TBounds64 Model = M.front();
  for (TBounds64& B : M) {
    if (Width) B.Width = Model.Width;
    if (Height) B.Height = Model.Height;
  }
}

}  // namespace

std::vector<TControlBounds> ArrangeBounds(TArrangeCommand Command, std::span<const TControlBounds> Members,
                                          TSize64 Client) {
  std::vector<TBounds64> M;
  M.reserve(Members.size());
  for (const TControlBounds& B : Members) M.push_back(TBounds64::From(B));
  // Below the minimum the members skip the switch and come back unchanged, but they are still
  // clamped.
  if (static_cast<int>(M.size()) >= ArrangeMinimum(Command)) {
    using C = TArrangeCommand;
    switch (Command) {
      case C::acAlignLefts: AlignLeading(M, true); break;
      case C::acAlignHorzCentres: AlignCentres(M, true); break;
      case C::acAlignRights: AlignTrailing(M, true); break;
      case C::acAlignTops: AlignLeading(M, false); break;
      case C::acAlignVertCentres: AlignCentres(M, false); break;
      case C::acAlignBottoms: AlignTrailing(M, false); break;
      case C::acCentreHorz: CentreInClient(M, true, Client.Width); break;
      case C::acCentreVert: CentreInClient(M, false, Client.Height); break;
      case C::acSpaceHorz: SpaceEvenly(M, true); break;
      case C::acSpaceVert: SpaceEvenly(M, false); break;
      case C::acSameWidth: SameSize(M, true, false); break;
      case C::acSameHeight: SameSize(M, false, true); break;
      case C::acSameSize: SameSize(M, true, true); break;
    }
  }
  std::vector<TControlBounds> Out;
  Out.reserve(M.size());
  // Clamping only here lets the intermediate sums in the helpers run in 64 bits without
  // overflowing the 32-bit range.
  for (const TBounds64& B : M) Out.push_back(B.Clamped());
  return Out;
}

}  // namespace geometry

}  // namespace handles
