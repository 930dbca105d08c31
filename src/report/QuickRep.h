// The report controls that stand on the demo form: a page, its band, a report label and
// a data-aware report text. They draw as a white report page and behave like any other
// control; their report settings are kept, typed, for the layout, but nothing is ever
// prepared, previewed or printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/window/Controls.h"
#include "toolkit/controls/ExtCtrls.h"

namespace report {

// Which sides of a report control get a frame line, and in which colour.
struct TQRFrame {
  tk::TColor Color = tk::clBlack;
  bool DrawTop = false;
  bool DrawBottom = false;
  bool DrawLeft = false;
  bool DrawRight = false;
};

// Size and place of a report control in tenths of a millimetre, as the page keeps them
// beside the pixel bounds.
struct TQRSize {
  double Height = 0;
  double Left = 0;
  double Top = 0;
  double Width = 0;
};

// Report functions by name, each with its initial value text.
struct TQRFunction {
  std::string Name;
  std::string Value;
  friend bool operator==(const TQRFunction&, const TQRFunction&) = default;
};

enum TQROption : std::uint8_t { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };
enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };
enum class TQRPaperSize : std::uint8_t { Default, Letter, Legal, A3, A4, A5, B4, B5, Custom };
enum class TQRUnit : std::uint8_t { MM, Inches, Pixels, Characters, Native };
enum class TQRBin : std::uint8_t { First, Upper, Lower, Middle, Manual, Envelope, Auto, Last };
enum class TQRBandType : std::uint8_t {
  rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter,
  rbSubDetail, rbColumnHeader, rbOverlay, rbChild
};
enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Sheet and margins in tenths of a millimetre, in the order a layout lists them.
struct TQRPageValues {
  double BottomMargin = 100;
  double Length = 2970;
  double TopMargin = 100;
  double Width = 2100;
  double LeftMargin = 100;
  double RightMargin = 100;
  double ColumnSpace = 0;
};
constexpr std::size_t PageValueCount = 7;

struct TQRPage {
  int Columns = 1;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  TQRPaperSize PaperSize = TQRPaperSize::A4;
  TQRPageValues Values;
};

struct TQRPrinterSettings {
  int Copies = 1;
  bool Duplex = false;
  int FirstPage = 0;
  int LastPage = 0;
  TQRBin OutputBin = TQRBin::Auto;
};

// The report page: a white sheet with a thin outline.
class TQuickRep : public tk::TPanel {
 public:
  explicit TQuickRep(tk::TComponent* AOwner);

  TQRFrame& Frame() { return FFrame; }
  const TQRFrame& Frame() const { return FFrame; }
  const std::vector<TQRFunction>& Functions() const { return FFunctions; }
  void SetFunctionNames(const std::vector<std::string>& Names);
  // Values go to the functions named so far, in order; extra values are refused.
  void SetFunctionValues(const std::vector<std::string>& Values);
  std::uint8_t Options() const { return FOptions; }
  void SetOptions(std::uint8_t Value) { FOptions = Value; }
  TQRPage& Page() { return FPage; }
  const TQRPage& Page() const { return FPage; }
  // Exactly PageValueCount numbers, in TQRPageValues order; throws Exception otherwise.
  void SetPageValues(const std::vector<double>& Values);
  TQRPrinterSettings& PrinterSettings() { return FPrinterSettings; }
  const TQRPrinterSettings& PrinterSettings() const { return FPrinterSettings; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool Value) { FPrintIfEmpty = Value; }
  bool SnapToGrid() const { return FSnapToGrid; }
  void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }
  TQRUnit Units() const { return FUnits; }
  void SetUnits(TQRUnit Value) { FUnits = Value; }
  int Zoom() const { return FZoom; }
  void SetZoom(int Value) { FZoom = Value; }

 protected:
  void Paint() override;

 private:
  TQRFrame FFrame;
  std::vector<TQRFunction> FFunctions;
  std::uint8_t FOptions = 0;
  TQRPage FPage;
  TQRPrinterSettings FPrinterSettings;
  bool FPrintIfEmpty = true;
  bool FSnapToGrid = true;
  TQRUnit FUnits = TQRUnit::MM;
  int FZoom = 100;
};

// A band of the page: white, a dotted outline and its band type written faintly in a
// corner, so it reads as a region of the page rather than a control.
class TQRBand : public tk::TPanel {
 public:
  explicit TQRBand(tk::TComponent* AOwner);

  TQRFrame& Frame() { return FFrame; }
  const TQRFrame& Frame() const { return FFrame; }
  TQRSize& Size() { return FSize; }
  const TQRSize& Size() const { return FSize; }
  bool AlignToBottom() const { return FAlignToBottom; }
  void SetAlignToBottom(bool Value) { FAlignToBottom = Value; }
  bool ForceNewColumn() const { return FForceNewColumn; }
  void SetForceNewColumn(bool Value) { FForceNewColumn = Value; }
  bool ForceNewPage() const { return FForceNewPage; }
  void SetForceNewPage(bool Value) { FForceNewPage = Value; }
  TQRBandType BandType() const { return FBandType; }
  void SetBandType(TQRBandType Value);
  // The caption shown in the band's corner: "Title", "Detail", ...
  static const char* BandTypeName(TQRBandType Value);

 protected:
  void Paint() override;

 private:
  TQRFrame FFrame;
  TQRSize FSize;
  bool FAlignToBottom = false;
  bool FForceNewColumn = false;
  bool FForceNewPage = false;
  TQRBandType FBandType = TQRBandType::rbTitle;
};

// What the report label and the report text share: one line of text on their colour.
class TQRCustomLabel : public tk::TCustomControl {
 public:
  TQRFrame& Frame() { return FFrame; }
  const TQRFrame& Frame() const { return FFrame; }
  TQRSize& Size() { return FSize; }
  const TQRSize& Size() const { return FSize; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AlignToBand() const { return FAlignToBand; }
  void SetAlignToBand(bool Value) { FAlignToBand = Value; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  bool AutoStretch() const { return FAutoStretch; }
  void SetAutoStretch(bool Value) { FAutoStretch = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  // The font size in points.
  int FontSize() const { return Font().Size(); }
  void SetFontSize(int Value) { Font().SetSize(Value); }

 protected:
  explicit TQRCustomLabel(tk::TComponent* AOwner);
  // The text shown and its colour.
  virtual std::string DisplayText() const = 0;
  virtual tk::TColor DisplayColor() const { return Font().Color(); }
  void Paint() override;

 private:
  TQRFrame FFrame;
  TQRSize FSize;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FAlignToBand = false;
  bool FAutoSize = true;
  bool FAutoStretch = false;
  bool FTransparent = false;
  bool FWordWrap = true;
};

// A fixed text: its Caption.
class TQRLabel : public TQRCustomLabel {
 public:
  explicit TQRLabel(tk::TComponent* AOwner);

 protected:
  std::string DisplayText() const override { return Caption(); }
};

// A text taken from a data field. With no data to show it names itself, greyed, so the
// page still shows where it stands.
class TQRDBText : public TQRCustomLabel {
 public:
  explicit TQRDBText(tk::TComponent* AOwner);
  const std::string& DataField() const { return FDataField; }
  void SetDataField(const std::string& Value);

 protected:
  std::string DisplayText() const override { return FDataField.empty() ? Name() : FDataField; }
  tk::TColor DisplayColor() const override { return tk::clGray; }

 private:
  std::string FDataField;
};

// Makes the report classes and their settings known to the layout reader; calling it
// again does nothing.
void RegisterReportClasses();

}  // namespace report
