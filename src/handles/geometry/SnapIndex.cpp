/*
 * Collects snap lines for both axes. Clear empties the index, each Add appends a rectangle's edges
 * and centre, and Finish sorts and merges equal values. Finish must run before NearestX or
 * NearestY, whose binary search needs the sorted order.
 */
#include "handles/geometry/SnapIndex.h"

#include <algorithm>

namespace handles {

void TSnapIndex::Clear() {
  FX.clear();
  FY.clear();
}

void TSnapIndex::Add(const tk::TRect& R) {
  const std::int64_t L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  // Each rectangle's lines span the rectangle on the other axis.
  for (const std::int64_t V : {L, Centre(L, Rt), Rt}) FX.push_back({V, T, B});
  for (const std::int64_t V : {T, Centre(T, B), B}) FY.push_back({V, L, Rt});
}

void TSnapIndex::Merge(std::vector<TLine>& Lines) {
  std::sort(Lines.begin(), Lines.end(), [](const TLine& A, const TLine& B) { return A.Value < B.Value; });
  std::size_t Out = 0;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    // Compacts in place; equal values merge into one line whose span is the union, so sort order
    // among equals does not matter.
    if (Out > 0 && Lines[Out - 1].Value == Lines[I].Value) {
      Lines[Out - 1].Lo = std::min(Lines[Out - 1].Lo, Lines[I].Lo);
      Lines[Out - 1].Hi = std::max(Lines[Out - 1].Hi, Lines[I].Hi);
    } else {
      Lines[Out++] = Lines[I];
    }
  }
  Lines.resize(Out);
}

void TSnapIndex::Finish() {
  Merge(FX);
  Merge(FY);
}

TSnapIndex::TMatch TSnapIndex::Nearest(const std::vector<TLine>& Lines, std::span<const std::int64_t> Features,
                                       std::int64_t Limit) {
  TMatch Best;
  for (std::size_t F = 0; F < Features.size(); ++F) {
    const std::int64_t V = Features[F];
    const auto It = std::lower_bound(Lines.begin(), Lines.end(), V,
                                     [](const TLine& L, std::int64_t X) { return L.Value < X; });
    // The line below is tried first, so of two at the same distance the lower wins.
    for (auto C : {It == Lines.begin() ? Lines.end() : It - 1, It}) {
      if (C == Lines.end()) continue;
      const std::int64_t D = C->Value > V ? C->Value - V : V - C->Value;
      // A distance equal to Limit is accepted; >= keeps the earlier feature on ties.
      if (D > Limit || (Best.Found && D >= Best.Distance)) continue;
      Best = {true, F, *C, D};
    }
  }
  return Best;
}

}  // namespace handles
