// What a drag shows before anything moves: the ghost frame where the attached controls
// would land, the snap guide lines and the size readout. All of it is drawn by
// inverting screen pixels, so it is one object that knows what it drew and takes it off
// again exactly once, whichever way the drag ends.
#pragma once

#include <vector>

#include "handles/geometry/HandleGeometry.h"
#include "handles/handle/InvertedFigure.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/gfx/Graphics.h"

namespace tk {
class TWinControl;
}

namespace handles {

class THandleGhost final : public TScreenFigure {
 public:
  THandleGhost() = default;
  // A ghost never outlives its drawing: gone, it has left the screen.
  ~THandleGhost() override;
  THandleGhost(const THandleGhost&) = delete;
  THandleGhost& operator=(const THandleGhost&) = delete;

  // Replaces whatever is shown with the ghost of handle bounds B in Parent (parent
  // client coordinates): the frame inset to where the attached controls would stand,
  // the parts of Guides that lie outside the frame's own edges, and the readout of the
  // controls' would-be bounds when Readout is set.
  void Show(const tk::TWinControl& Parent, const TControlBounds& B, const std::vector<geometry::TGuide>& Guides,
            bool Readout);
  // Takes everything off the screen; harmless when nothing is shown.
  void Erase();

  // The handle bounds shown; all zero when nothing is.
  const TControlBounds& Bounds() const { return FBounds; }
  // Where the frame, the guides and the readout stand on the screen (screen
  // coordinates), for whoever checks the pixels.
  const tk::TRect& FrameRect() const { return FFrame; }
  const std::vector<tk::TRect>& GuideRects() const { return FGuides; }
  tk::TRect ReadoutRect() const;

  // Where the frame for handle bounds B in Parent stands on the screen.
  static tk::TRect FrameFor(const tk::TWinControl& Parent, const TControlBounds& B);

 private:
  void Invert() const override;
  void RenderReadout(const TControlBounds& B);

  TControlBounds FBounds;
  tk::TRect FFrame;
  std::vector<tk::TRect> FGuides;
  bool FReadoutShown = false;
  tk::TSurface FReadout;
  tk::TPoint FReadoutAt;
};

}  // namespace handles
