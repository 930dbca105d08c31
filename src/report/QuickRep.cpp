// Sections: TQuickRep, TQRBand, TQRCustomLabel, registration.

#include "report/QuickRep.h"

#include <cmath>

#include "toolkit/access/Accessible.h"
#include "toolkit/layout/ClassRegistry.h"

namespace report {

using namespace tk;

namespace {

constexpr TColor PageOutline = RGB(160, 160, 160);
constexpr TColor MarginGuide = RGB(214, 214, 214);
constexpr TColor BandOutline = RGB(190, 190, 190);
constexpr TColor BandCaption = RGB(165, 165, 165);

// Every other pixel of R's one-pixel outline, in Color: a light guide line that does
// not compete with the page's content.
// Only the part that can reach the screen is walked: a band may be resized far beyond
// it. The dots keep R's own rhythm wherever the visible part begins.
void DottedFrame(TCanvas& C, const TRect& R, TColor Color) {
  // The visible part of the outline: R cut to the clip bounds grown by one pixel on each side, so
  // an edge lying on the clip border is still walked.
  const TRect V = R.Intersect(C.ClipBounds().Inflate(1, 1));
  // When no part of R meets the grown clip bounds there is nothing to draw, and neither loop runs.
  if (V.IsEmpty()) return;
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color);
  // Moves From forward by one when its distance from Start is odd, so every dot lies an even
  // number of pixels from R's own edge. For example, Start 10 and From 13 give 14, and Start -5
  // and From 0 give 1. The 64-bit difference cannot overflow for any pair of int coordinates.
  const auto FirstDot = [](std::int64_t Start, std::int64_t From) { return From + ((From - Start) & 1); };
  // Each pass puts one dot on the top edge and one on the bottom edge in the same column. Stepping
  // by two from an even offset keeps the rhythm.
  for (std::int64_t X = FirstDot(R.Left, V.Left); X < V.Right; X += 2) {
    // X stays below V.Right, which is an int, so narrowing it back keeps its value.
    const TRect Column = TRect::FromBounds(static_cast<int>(X), R.Top, 1, 1);
    C.FillRect(Column);
    // The bottom edge is R.Height() - 1 below the top. For a one-pixel-high R both dots land on
    // the same pixel.
    C.FillRect(Column.Offset(0, R.Height() - 1));
  }
  // Left and right edges, walked the same way. The corners lie at an even offset in both loops, so
  // they are filled by each loop and the pattern still meets evenly there.
  for (std::int64_t Y = FirstDot(R.Top, V.Top); Y < V.Bottom; Y += 2) {
    const TRect Row = TRect::FromBounds(R.Left, static_cast<int>(Y), 1, 1);
    C.FillRect(Row);
    C.FillRect(Row.Offset(R.Width() - 1, 0));
  }
}

// Tenths of a millimetre at the page's zoom, in screen pixels (96 per inch); values a
// layout could make absurd give no guide at all rather than an overflow.
bool TenthsToPixels(double Tenths, int Zoom, int& Pixels) {
  // 254 tenths of a millimetre make an inch, the screen has 96 pixels per inch, and Zoom is a
  // percentage. For example, 100 tenths (10 mm) at zoom 100 give 37.8, rounded to 38 pixels, and
  // at zoom 200 they give 75.6, rounded to 76.
  const double P = Tenths / 254.0 * 96.0 * Zoom / 100.0;
  // NaN, infinities, negatives and anything above a million are refused. This keeps the rounded
  // value well inside int before it is cast.
  if (!std::isfinite(P) || P < 0 || P > 1e6) return false;
  // std::lround rounds halves away from zero, so 37.5 becomes 38.
  Pixels = static_cast<int>(std::lround(P));
  return true;
}

// To a screen reader the page and its bands are groups, a report label a label.
class TReportDescriber final : public tk::access::TDescriber {
 public:
  // Claims the page, its bands and any control derived from TQRCustomLabel, which includes both
  // label classes below. Returning false leaves any other control for some other describer.
  bool Describe(const tk::TControl& Control, tk::access::TDescription& Out) const override {
    if (dynamic_cast<const TQuickRep*>(&Control) || dynamic_cast<const TQRBand*>(&Control))
      Out.Role = tk::access::TRole::Group;
    else if (dynamic_cast<const TQRCustomLabel*>(&Control))
      Out.Role = tk::access::TRole::Label;
    else
      return false;
    return true;
  }
};
// One describer at namespace scope, handed out by reference from the constructor of each report
// control.
TReportDescriber ReportDescriber;

}  // namespace

// ------------------------------------------------------------------------- TQuickRep

TQuickRep::TQuickRep(TComponent* AOwner) : TPanel(AOwner) {
  // Every page registers the describer when it is built, so the roles above are known before any
  // report control is shown.
  tk::access::RegisterDescriber(ReportDescriber);
  // No bevel and a white fill, so the page reads as paper with only the grey outline drawn in
  // Paint.
  SetBevelOuter(TPanelBevel::bvNone);
  SetColor(clWhite);
}

// Replaces the whole list, giving each name an empty value. Names must therefore come before
// values, or the values just set are lost.
void TQuickRep::SetFunctionNames(const std::vector<std::string>& Names) {
  FFunctions.clear();
  for (const std::string& N : Names) FFunctions.push_back({N, std::string()});
}

// Fewer values than names is allowed, and the remaining functions keep what they had. More values
// than names throws. For example, with three names, two values fill the first two functions, while
// four values throw "4 values for 3 report functions".
void TQuickRep::SetFunctionValues(const std::vector<std::string>& Values) {
  if (Values.size() > FFunctions.size())
    throw Exception(std::to_string(Values.size()) + " values for " + std::to_string(FFunctions.size()) +
                    " report functions");
  for (std::size_t I = 0; I < Values.size(); ++I) FFunctions[I].Value = Values[I];
}

// The count must match PageValueCount exactly. The seven fixed indexes on the assignment below
// rely on that count being seven.
void TQuickRep::SetPageValues(const std::vector<double>& Values) {
  if (Values.size() != PageValueCount)
    throw Exception("expected " + std::to_string(PageValueCount) + " page values, found " +
                    std::to_string(Values.size()));
  // The brace list fills TQRPageValues in its declared field order. That order must be the one the
  // Page.Values reader in RegisterReportClasses lists, or a saved list reads back shuffled.
  FPage.Values = {Values[0], Values[1], Values[2], Values[3], Values[4], Values[5], Values[6]};
}

// Draws the sheet in three layers: the fill, the solid grey outline, then the dotted margin guide
// on top.
void TQuickRep::Paint() {
  TCanvas& C = Canvas();
  const TRect R = ClientRect();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(R);
  C.Brush().SetColor(PageOutline);
  C.FrameRect(R);
  // Margins converted to pixels from the client origin. For example, margins of 100 tenths at zoom
  // 100 put the guide 38 pixels in from each edge.
  int L = 0, T = 0, Rt = 0, B = 0;
  const TQRPageValues& V = FPage.Values;
  // The guide appears only when all four margins convert. If the margins are wider than the page,
  // the rectangle is inverted and DottedFrame's intersection decides what, if anything, is drawn.
  if (TenthsToPixels(V.LeftMargin, FZoom, L) && TenthsToPixels(V.TopMargin, FZoom, T) &&
      TenthsToPixels(V.RightMargin, FZoom, Rt) && TenthsToPixels(V.BottomMargin, FZoom, B))
    DottedFrame(C, {L, T, R.Right - Rt, R.Bottom - B}, MarginGuide);
}

// --------------------------------------------------------------------------- TQRBand

TQRBand::TQRBand(TComponent* AOwner) : TPanel(AOwner) {
  tk::access::RegisterDescriber(ReportDescriber);
  SetBevelOuter(TPanelBevel::bvNone);
  SetColor(clWhite);
}

void TQRBand::SetBandType(TQRBandType Value) {
  // An unchanged type costs no repaint. A new one must repaint because the caption shows the
  // type's name.
  if (FBandType == Value) return;
  FBandType = Value;
  Invalidate();
}

// The caption text drawn in the band's corner. An enumerator not listed in the switch gets an
// empty caption.
const char* TQRBand::BandTypeName(TQRBandType Value) {
  switch (Value) {
    case TQRBandType::rbTitle: return "Title";
    case TQRBandType::rbPageHeader: return "Page header";
    case TQRBandType::rbDetail: return "Detail";
    case TQRBandType::rbPageFooter: return "Page footer";
    case TQRBandType::rbSummary: return "Summary";
    case TQRBandType::rbGroupHeader: return "Group header";
    case TQRBandType::rbGroupFooter: return "Group footer";
    case TQRBandType::rbSubDetail: return "Sub detail";
    case TQRBandType::rbColumnHeader: return "Column header";
    case TQRBandType::rbOverlay: return "Overlay";
    case TQRBandType::rbChild: return "Child";
  }
  return "";
}

void TQRBand::Paint() {
  TCanvas& C = Canvas();
  const TRect R = ClientRect();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(R);
  // The outline is drawn before the caption, so the clear-brushed text sits over the fill but
  // never covers the dots.
  DottedFrame(C, R, BandOutline);

  // Starts from the band's own font, then pins a small fixed height, no style flags and a grey
  // colour, so the caption looks the same whatever font the band carries.
  C.Font().Assign(Font());
  C.Font().SetHeight(-10);
  C.Font().SetStyle(0);
  C.Font().SetColor(BandCaption);
  // A clear brush leaves the fill and dotted outline visible behind the caption's glyphs.
  C.Brush().SetStyle(TBrushStyle::bsClear);
  // Places the caption two pixels above the bottom edge. For example, with R.Bottom 40 and a text
  // height of 13, Y is 25 and the glyphs span 25 to 38.
  const int Y = R.Bottom - GetTextMetrics(C.Font()).Height - 2;
  // Clipping to R inset by one pixel keeps the caption off the outline dots. X is a fixed
  // four-pixel indent from the left.
  C.TextRect(R.Inflate(-1, -1), 4, Y, BandTypeName(FBandType));
}

// -------------------------------------------------------------------- TQRCustomLabel

TQRCustomLabel::TQRCustomLabel(TComponent* AOwner) : TCustomControl(AOwner) {
  tk::access::RegisterDescriber(ReportDescriber);
  SetControlStyle(ControlStyle() | tk::csOpaque);  // Paint fills the whole label
  SetColor(clWhite);
  // The default size a new label gets before any layout sets its bounds.
  SetBounds(0, 0, 65, 17);
}

void TQRCustomLabel::SetAlignment(TAlignment Value) {
  // Alignment only moves the text, so an unchanged value skips the repaint.
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TQRCustomLabel::Paint() {
  TCanvas& C = Canvas();
  const TRect R = ClientRect();
  C.Brush().SetStyle(TBrushStyle::bsSolid);
  C.Brush().SetColor(Color());
  C.FillRect(R);

  // Fetched once, so the width measured for alignment is the width of the text that is drawn.
  const std::string Text = DisplayText();
  C.Font().Assign(Font());
  C.Font().SetColor(DisplayColor());
  C.Brush().SetStyle(TBrushStyle::bsClear);
  int X = 0;
  // Left alignment keeps X at 0. When the text is wider than the label, X goes negative and
  // TextRect clips to R. For example, with a width of 65 and text 80 wide, right alignment gives
  // -15, and centring gives (65 - 80) / 2 = -7, since integer division truncates toward zero.
  if (FAlignment == TAlignment::taRightJustify) X = R.Width() - C.TextWidth(Text);
  else if (FAlignment == TAlignment::taCenter) X = (R.Width() - C.TextWidth(Text)) / 2;
  C.TextRect(R, X, 0, Text);
}

TQRLabel::TQRLabel(TComponent* AOwner) : TQRCustomLabel(AOwner) {}

TQRDBText::TQRDBText(TComponent* AOwner) : TQRCustomLabel(AOwner) {}

// Repaints on every call, even when the field name is unchanged.
void TQRDBText::SetDataField(const std::string& Value) {
  FDataField = Value;
  Invalidate();
}

// ---------------------------------------------------------------------- registration

namespace {

// The frame and size settings every report control but the page carries; the label
// classes keep their place on the page as well.
template <class T>
std::vector<TPropertyInfo> FrameAndSize(bool WithPlace) {
  using namespace prop;
  // The seven frame and size entries shared by bands and labels, in this order. The page lists its
  // own five frame entries inline and has no Size entries.
  std::vector<TPropertyInfo> P = {
      Color<T>("Frame.Color", [](T& C, TColor V) { C.Frame().Color = V; },
                 [](const T& C) { return C.Frame().Color; }),
      Bool<T>("Frame.DrawTop", [](T& C, bool V) { C.Frame().DrawTop = V; },
                 [](const T& C) { return C.Frame().DrawTop; }),
      Bool<T>("Frame.DrawBottom", [](T& C, bool V) { C.Frame().DrawBottom = V; },
                 [](const T& C) { return C.Frame().DrawBottom; }),
      Bool<T>("Frame.DrawLeft", [](T& C, bool V) { C.Frame().DrawLeft = V; },
                 [](const T& C) { return C.Frame().DrawLeft; }),
      Bool<T>("Frame.DrawRight", [](T& C, bool V) { C.Frame().DrawRight = V; },
                 [](const T& C) { return C.Frame().DrawRight; }),
      Real<T>("Size.Height", [](T& C, double V) { C.Size().Height = V; },
                 [](const T& C) { return C.Size().Height; }),
      Real<T>("Size.Width", [](T& C, double V) { C.Size().Width = V; },
                 [](const T& C) { return C.Size().Width; }),
  };
  // Left and Top are added after Height and Width, so labels list the place settings last.
  if (WithPlace) {
    P.push_back(Real<T>("Size.Left", [](T& C, double V) { C.Size().Left = V; },
                 [](const T& C) { return C.Size().Left; }));
    P.push_back(Real<T>("Size.Top", [](T& C, double V) { C.Size().Top = V; },
                 [](const T& C) { return C.Size().Top; }));
  }
  return P;
}

// Appends B's entries after A's, moving them out of the copy passed by value.
std::vector<TPropertyInfo> With(std::vector<TPropertyInfo> A, std::vector<TPropertyInfo> B) {
  for (TPropertyInfo& P : B) A.push_back(std::move(P));
  return A;
}

}  // namespace

void RegisterReportClasses() {
  using namespace prop;
  TClassRegistry& R = TClassRegistry::Instance();
  // The page class acts as a marker for the whole set. A second call returns here, assuming the
  // rest were registered together with it.
  if (R.Contains("TQuickRep")) return;

  R.Register<TQuickRep>(
      "TQuickRep", "TPanel",
      {
          Color<TQuickRep>("Frame.Color", [](TQuickRep& Q, TColor V) { Q.Frame().Color = V; },
                 [](const TQuickRep& C) { return C.Frame().Color; }),
          Bool<TQuickRep>("Frame.DrawTop", [](TQuickRep& Q, bool V) { Q.Frame().DrawTop = V; },
                 [](const TQuickRep& C) { return C.Frame().DrawTop; }),
          Bool<TQuickRep>("Frame.DrawBottom", [](TQuickRep& Q, bool V) { Q.Frame().DrawBottom = V; },
                 [](const TQuickRep& C) { return C.Frame().DrawBottom; }),
          Bool<TQuickRep>("Frame.DrawLeft", [](TQuickRep& Q, bool V) { Q.Frame().DrawLeft = V; },
                 [](const TQuickRep& C) { return C.Frame().DrawLeft; }),
          Bool<TQuickRep>("Frame.DrawRight", [](TQuickRep& Q, bool V) { Q.Frame().DrawRight = V; },
                 [](const TQuickRep& C) { return C.Frame().DrawRight; }),
          Strings<TQuickRep>("Functions.Names", &TQuickRep::SetFunctionNames,
                             [](const TQuickRep& Q) {
                               std::vector<std::string> Out;
                               for (const TQRFunction& F : Q.Functions()) Out.push_back(F.Name);
                               return Out;
                             }),
          Strings<TQuickRep>("Functions.Values", &TQuickRep::SetFunctionValues,
                             [](const TQuickRep& Q) {
                               // Trailing empty values are the ones Names gave: left out,
                               // so that a list of names alone reads back the same.
                               std::vector<std::string> Out;
                               // For example, names A, B and C with values "x", "" and "" read
                               // back as ["x"], and writing that back after the names gives the
                               // same state. An empty value before a non-empty one is kept, as in
                               // ["", "y"].
                               for (const TQRFunction& F : Q.Functions()) Out.push_back(F.Value);
                               while (!Out.empty() && Out.back().empty()) Out.pop_back();
                               return Out;
                             }),
          Set<TQuickRep, std::uint8_t>("Options", &TQuickRep::SetOptions, &TQuickRep::Options,
                                       {{"FirstPageHeader", FirstPageHeader},
                                        {"LastPageFooter", LastPageFooter},
                                        {"Compression", Compression}}),
          Int<TQuickRep>("Page.Columns", [](TQuickRep& Q, std::int64_t V) { Q.Page().Columns = static_cast<int>(V); },
                 [](const TQuickRep& C) { return C.Page().Columns; },
                         1, 100),
          Enum<TQuickRep, TPrinterOrientation>(
              "Page.Orientation", [](TQuickRep& Q, TPrinterOrientation V) { Q.Page().Orientation = V; },
                 [](const TQuickRep& C) { return C.Page().Orientation; },
              {{"poPortrait", TPrinterOrientation::poPortrait}, {"poLandscape", TPrinterOrientation::poLandscape}}),
          Enum<TQuickRep, TQRPaperSize>("Page.PaperSize", [](TQuickRep& Q, TQRPaperSize V) { Q.Page().PaperSize = V; },
                 [](const TQuickRep& C) { return C.Page().PaperSize; },
                                        {{"Default", TQRPaperSize::Default},
                                         {"Letter", TQRPaperSize::Letter},
                                         {"Legal", TQRPaperSize::Legal},
                                         {"A3", TQRPaperSize::A3},
                                         {"A4", TQRPaperSize::A4},
                                         {"A5", TQRPaperSize::A5},
                                         {"B4", TQRPaperSize::B4},
                                         {"B5", TQRPaperSize::B5},
                                         {"Custom", TQRPaperSize::Custom}}),
          Reals<TQuickRep>("Page.Values", &TQuickRep::SetPageValues,
                           [](const TQuickRep& Q) {
                             // The reader lists the fields in the order SetPageValues assigns
                             // them, so a list read here and written back restores each field to
                             // its own place.
                             const TQRPageValues& V = Q.Page().Values;
                             return std::vector<double>{V.BottomMargin, V.Length,     V.TopMargin,  V.Width,
                                                        V.LeftMargin,   V.RightMargin, V.ColumnSpace};
                           }),
          Int<TQuickRep>("PrinterSettings.Copies",
                         [](TQuickRep& Q, std::int64_t V) { Q.PrinterSettings().Copies = static_cast<int>(V); },
                 [](const TQuickRep& C) { return C.PrinterSettings().Copies; }, 1,
                         9999),
          Bool<TQuickRep>("PrinterSettings.Duplex", [](TQuickRep& Q, bool V) { Q.PrinterSettings().Duplex = V; },
                 [](const TQuickRep& C) { return C.PrinterSettings().Duplex; }),
          Int<TQuickRep>("PrinterSettings.FirstPage",
                         [](TQuickRep& Q, std::int64_t V) { Q.PrinterSettings().FirstPage = static_cast<int>(V); },
                 [](const TQuickRep& C) { return C.PrinterSettings().FirstPage; }, 0),
          Int<TQuickRep>("PrinterSettings.LastPage",
                         [](TQuickRep& Q, std::int64_t V) { Q.PrinterSettings().LastPage = static_cast<int>(V); },
                 [](const TQuickRep& C) { return C.PrinterSettings().LastPage; }, 0),
          Enum<TQuickRep, TQRBin>("PrinterSettings.OutputBin",
                                  [](TQuickRep& Q, TQRBin V) { Q.PrinterSettings().OutputBin = V; },
                 [](const TQuickRep& C) { return C.PrinterSettings().OutputBin; },
                                  {{"First", TQRBin::First},
                                   {"Upper", TQRBin::Upper},
                                   {"Lower", TQRBin::Lower},
                                   {"Middle", TQRBin::Middle},
                                   {"Manual", TQRBin::Manual},
                                   {"Envelope", TQRBin::Envelope},
                                   {"Auto", TQRBin::Auto},
                                   {"Last", TQRBin::Last}}),
          Bool<TQuickRep>("PrintIfEmpty", &TQuickRep::SetPrintIfEmpty, &TQuickRep::PrintIfEmpty),
          Bool<TQuickRep>("SnapToGrid", &TQuickRep::SetSnapToGrid, &TQuickRep::SnapToGrid),
          Enum<TQuickRep, TQRUnit>("Units", &TQuickRep::SetUnits, &TQuickRep::Units,
                                   {{"MM", TQRUnit::MM},
                                    {"Inches", TQRUnit::Inches},
                                    {"Pixels", TQRUnit::Pixels},
                                    {"Characters", TQRUnit::Characters},
                                    {"Native", TQRUnit::Native}}),
          Int<TQuickRep>("Zoom", [](TQuickRep& Q, std::int64_t V) { Q.SetZoom(static_cast<int>(V)); }, &TQuickRep::Zoom, 1, 1000),
      });

  // Bands take no Left or Top entries, since FrameAndSize is called without place.
  R.Register<TQRBand>(
      "TQRBand", "TPanel",
      With(FrameAndSize<TQRBand>(false),
                    {
                        Bool<TQRBand>("AlignToBottom", &TQRBand::SetAlignToBottom, &TQRBand::AlignToBottom),
                        Bool<TQRBand>("ForceNewColumn", &TQRBand::SetForceNewColumn, &TQRBand::ForceNewColumn),
                        Bool<TQRBand>("ForceNewPage", &TQRBand::SetForceNewPage, &TQRBand::ForceNewPage),
                        Enum<TQRBand, TQRBandType>("BandType", &TQRBand::SetBandType, &TQRBand::BandType,
                                                   {{"rbTitle", TQRBandType::rbTitle},
                                                    {"rbPageHeader", TQRBandType::rbPageHeader},
                                                    {"rbDetail", TQRBandType::rbDetail},
                                                    {"rbPageFooter", TQRBandType::rbPageFooter},
                                                    {"rbSummary", TQRBandType::rbSummary},
                                                    {"rbGroupHeader", TQRBandType::rbGroupHeader},
                                                    {"rbGroupFooter", TQRBandType::rbGroupFooter},
                                                    {"rbSubDetail", TQRBandType::rbSubDetail},
                                                    {"rbColumnHeader", TQRBandType::rbColumnHeader},
                                                    {"rbOverlay", TQRBandType::rbOverlay},
                                                    {"rbChild", TQRBandType::rbChild}}),
                    }));

  // Each parent class is registered before the classes that name it as parent: TQRCustomLabel
  // comes before TQRLabel and TQRDBText.
  R.RegisterAbstract<TQRCustomLabel>(
      "TQRCustomLabel", "TCustomControl",
      With(FrameAndSize<TQRCustomLabel>(true),
                           {
                               Enum<TQRCustomLabel, TAlignment>("Alignment", &TQRCustomLabel::SetAlignment, &TQRCustomLabel::Alignment,
                                                                {{"taLeftJustify", TAlignment::taLeftJustify},
                                                                 {"taRightJustify", TAlignment::taRightJustify},
                                                                 {"taCenter", TAlignment::taCenter}}),
                               Bool<TQRCustomLabel>("AlignToBand", &TQRCustomLabel::SetAlignToBand, &TQRCustomLabel::AlignToBand),
                               Bool<TQRCustomLabel>("AutoSize", &TQRCustomLabel::SetAutoSize, &TQRCustomLabel::AutoSize),
                               Bool<TQRCustomLabel>("AutoStretch", &TQRCustomLabel::SetAutoStretch, &TQRCustomLabel::AutoStretch),
                               Bool<TQRCustomLabel>("Transparent", &TQRCustomLabel::SetTransparent, &TQRCustomLabel::Transparent),
                               Bool<TQRCustomLabel>("WordWrap", &TQRCustomLabel::SetWordWrap, &TQRCustomLabel::WordWrap),
                               Int<TQRCustomLabel>("FontSize",
                                                   [](TQRCustomLabel& L, std::int64_t V) {
                                                     // The range 1 to 1000 given below applies to the
                                                     // value before it is narrowed to int here.
                                                     L.SetFontSize(static_cast<int>(V));
                                                   },
                                                   &TQRCustomLabel::FontSize,
                                                   1, 1000),
                           }));
  // TQRLabel is registered with no properties of its own.
  R.Register<TQRLabel>("TQRLabel", "TQRCustomLabel");
  R.Register<TQRDBText>("TQRDBText", "TQRCustomLabel",
                        {String<TQRDBText>("DataField", &TQRDBText::SetDataField, &TQRDBText::DataField)});
}

}  // namespace report
