#include "demo/Form1Layout.h"

// Everything the layout leaves out keeps its constructor's value; the handle states
// Enabled and Visible because its constructor leaves them off while the declared
// defaults are on.
const std::string_view Form1Layout = R"layout(
TForm1 Form1 {
  Left = 208
  Top = 109
  Width = 804
  Height = 476
  Caption = "Form1"
  Color = clBtnFace
  Font {
    Charset = DEFAULT_CHARSET
    Color = clWindowText
    Height = -13
    Name = "System"
    Style = []
  }
  OldCreateOrder = true
  Scaled = false
  OnClick = FormClick
  OnCreate = FormCreate
  OnMouseDown = FormMouseDown
  OnMouseMove = FormMouseMove
  OnMouseUp = FormMouseUp
  PixelsPerInch = 96
  TextHeight = 16

  TLabel Label1 {
    Left = 8  Top = 128  Width = 44  Height = 16
    Caption = "Label1"
    OnMouseDown = Button1MouseDown
  }
  TShape Shape1 {
    Left = 80  Top = 224  Width = 169  Height = 41
    Brush.Color = clMenu
    OnMouseDown = Button1MouseDown
  }
  TStretchHandle StretchHandle1 {
    Left = 8  Top = 168  Width = 24  Height = 24
    SnapToGrid = true
    Enabled = false
    Visible = false
    PopupMenu = PopupMenu1
  }
  TMemo Memo1 {
    Left = 8  Top = 24  Width = 201  Height = 89
    Lines = ["Memo1"]
    TabOrder = 1
    OnMouseDown = Button1MouseDown
  }
  TButton Button2 {
    Left = 8  Top = 386  Width = 89  Height = 33
    Caption = "Front"
    TabOrder = 2
    OnClick = Button2Click
  }
  TButton Button3 {
    Left = 112  Top = 386  Width = 89  Height = 33
    Caption = "Back"
    TabOrder = 3
    OnClick = Button3Click
  }
  TButton Button4 {
    Left = 216  Top = 386  Width = 89  Height = 33
    Caption = "Lock"
    TabOrder = 4
    OnClick = Button4Click
  }
  TButton Button5 {
    Left = 334  Top = 386  Width = 89  Height = 33
    Caption = "Quit"
    TabOrder = 5
    OnClick = Button5Click
  }
  TPanel Panel1 {
    Left = 216  Top = 88  Width = 185  Height = 113
    Caption = "Panel1"
    TabOrder = 6
    OnMouseDown = Button1MouseDown
    TEdit Edit1 {
      Left = 16  Top = 72  Width = 121  Height = 24
      TabOrder = 0
      Text = "Edit1"
      OnMouseDown = Button1MouseDown
    }
  }
  TButton Button1 {
    Left = 216  Top = 24  Width = 89  Height = 33
    Caption = "Button1"
    TabOrder = 7
    OnMouseDown = Button1MouseDown
  }
  TQuickRep QuickRep1 {
    Left = 432  Top = 64  Width = 265  Height = 297
    Frame {
      Color = clBlack
      DrawTop = false
      DrawBottom = false
      DrawLeft = false
      DrawRight = false
    }
    Font {
      Charset = DEFAULT_CHARSET
      Color = clWindowText
      Height = -13
      Name = "Arial"
      Style = []
    }
    Functions {
      Names = ["PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"]
      Values = ["0", "0", "''"]
    }
    Options = [FirstPageHeader, LastPageFooter]
    Page {
      Columns = 1
      Orientation = poPortrait
      PaperSize = A4
      // BottomMargin, Length, TopMargin, Width, LeftMargin, RightMargin, ColumnSpace
      Values = [100, 2970, 100, 2100, 100, 100, 0]
    }
    PrinterSettings {
      Copies = 1
      Duplex = false
      FirstPage = 0
      LastPage = 0
      OutputBin = Auto
    }
    PrintIfEmpty = true
    SnapToGrid = true
    Units = MM
    Zoom = 100
    TQRBand QRBand1 {
      Left = 38  Top = 38  Width = 189  Height = 91
      Frame {
        Color = clBlack
        DrawTop = false
        DrawBottom = false
        DrawLeft = false
        DrawRight = false
      }
      AlignToBottom = false
      Color = clWhite
      ForceNewColumn = false
      ForceNewPage = false
      Size {
        Height = 240.77083333333334
        Width = 500.0625
      }
      BandType = rbTitle
      TQRLabel QRLabel1 {
        Left = 16  Top = 24  Width = 58  Height = 17
        Frame {
          Color = clBlack
          DrawTop = false
          DrawBottom = false
          DrawLeft = false
          DrawRight = false
        }
        Size {
          Height = 44.979166666666664
          Left = 42.333333333333336
          Top = 63.5
          Width = 153.45833333333334
        }
        Alignment = taLeftJustify
        AlignToBand = false
        AutoSize = true
        AutoStretch = false
        Caption = "QRLabel1"
        Color = clWhite
        Transparent = false
        WordWrap = true
        FontSize = 10
      }
      TQRDBText QRDBText1 {
        Left = 24  Top = 56  Width = 70  Height = 17
        Frame {
          Color = clBlack
          DrawTop = false
          DrawBottom = false
          DrawLeft = false
          DrawRight = false
        }
        Size {
          Height = 44.979166666666664
          Left = 63.5
          Top = 148.16666666666666
          Width = 185.20833333333334
        }
        Alignment = taLeftJustify
        AlignToBand = false
        AutoSize = true
        AutoStretch = false
        Color = clWhite
        Transparent = false
        WordWrap = true
        FontSize = 10
      }
    }
  }
  TPopupMenu PopupMenu1 {
    Left = 256
    Top = 232
    OnPopup = PopupMenu1Popup
    TMenuItem test1 {
      Caption = "test"
    }
    TMenuItem SnapToControls1 {
      Caption = "Snap to controls"
      OnClick = SnapToControls1Click
    }
    TMenuItem ShowSize1 {
      Caption = "Show size"
      OnClick = ShowSize1Click
    }
    TMenuItem Align1 {
      Caption = "Align"
      TMenuItem AlignLefts1 {
        Caption = "Left edges"
        OnClick = ArrangeClick
      }
      TMenuItem AlignHorzCentres1 {
        Caption = "Horizontal centres"
        OnClick = ArrangeClick
      }
      TMenuItem AlignRights1 {
        Caption = "Right edges"
        OnClick = ArrangeClick
      }
      TMenuItem AlignTops1 {
        Caption = "Top edges"
        OnClick = ArrangeClick
      }
      TMenuItem AlignVertCentres1 {
        Caption = "Vertical centres"
        OnClick = ArrangeClick
      }
      TMenuItem AlignBottoms1 {
        Caption = "Bottom edges"
        OnClick = ArrangeClick
      }
      TMenuItem CentreAcross1 {
        Caption = "Centre across the form"
        OnClick = ArrangeClick
      }
      TMenuItem CentreDown1 {
        Caption = "Centre down the form"
        OnClick = ArrangeClick
      }
      TMenuItem SpaceAcross1 {
        Caption = "Space evenly across"
        OnClick = ArrangeClick
      }
      TMenuItem SpaceDown1 {
        Caption = "Space evenly down"
        OnClick = ArrangeClick
      }
    }
    TMenuItem Size1 {
      Caption = "Size"
      TMenuItem SameWidth1 {
        Caption = "Same width"
        OnClick = ArrangeClick
      }
      TMenuItem SameHeight1 {
        Caption = "Same height"
        OnClick = ArrangeClick
      }
      TMenuItem SameSize1 {
        Caption = "Same size"
        OnClick = ArrangeClick
      }
    }
    TMenuItem ResetLayout1 {
      Caption = "Reset layout"
      OnClick = ResetLayout1Click
    }
  }
}
)layout";
