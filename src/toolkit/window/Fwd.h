// The names of the toolkit's main types, for a header that only passes them by pointer
// or reference: it includes this rather than the header that defines the type, so
// headers do not pull each other in for a name. Types of the layers up to the window
// layer; the window handle is here whole, as it is only a number.
#pragma once

#include <cstdint>

namespace tk {

// core
class TObject;
class TComponent;
struct TPoint;
struct TRect;
struct TMessage;
class TShiftState;

// gfx
class TSurface;
class TCanvas;
class TFont;
class TPen;
class TBrush;
struct TDeviceContext;

// window
class TBackend;
class TControl;
class TGraphicControl;
class TWinControl;
class TCustomControl;
class TControlCanvas;
class TPopupSource;
class TWindowSystem;
class TTopLevelWindow;
class TOverlay;
class TAccessHook;
class TForm;
class TApplication;

// A window handle: names a live window in the window system; a stale handle finds
// nothing, so a message to it is dropped instead of reaching freed memory.
enum class HWND : std::uint32_t {};
constexpr HWND NullWindow{};

}  // namespace tk
