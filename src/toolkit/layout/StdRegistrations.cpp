// The standard controls and menus as the layout description sees them.
#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/controls/ExtCtrls.h"
#include "toolkit/controls/Menus.h"
#include "toolkit/controls/StdCtrls.h"

namespace tk {

// Adds to R the standard controls and menus, each under its parent class's name, with its
// properties in the listed order. The writer takes that order for the class's own properties and
// folds neighbours with a shared dotted prefix into one group.
void RegisterStdClasses(TClassRegistry& R) {
  using namespace prop;

  // Lives here rather than with TControl's other properties because it needs the
  // menu classes.
  R.FindMutable("TControl")
      ->AddProperties({Reference<TControl, TPopupMenu>("PopupMenu", &TControl::SetPopupMenu, &TControl::PopupMenu)});

  // TLabel adds only Transparent to what TGraphicControl has.
  R.Register<TLabel>("TLabel", "TGraphicControl", {Bool<TLabel>("Transparent", &TLabel::SetTransparent, &TLabel::Transparent)});

  // The Brush.* and Pen.* properties reach into the shape's brush and pen through lambdas. Each
  // pair is listed together, so each writes as one group. Pen.Width takes 0–1000 and is narrowed
  // to int when set.
  R.Register<TShape>(
      "TShape", "TGraphicControl",
      {
          Color<TShape>("Brush.Color", [](TShape& S, TColor C) { S.Brush().SetColor(C); },
                        [](const TShape& S) { return S.Brush().Color(); }),
          Enum<TShape, TBrushStyle>("Brush.Style", [](TShape& S, TBrushStyle V) { S.Brush().SetStyle(V); },
                                    [](const TShape& S) { return S.Brush().Style(); },
                                    {{"bsSolid", TBrushStyle::bsSolid}, {"bsClear", TBrushStyle::bsClear}}),
          Color<TShape>("Pen.Color", [](TShape& S, TColor C) { S.Pen().SetColor(C); },
                        [](const TShape& S) { return S.Pen().Color(); }),
          Int<TShape>("Pen.Width", [](TShape& S, std::int64_t V) { S.Pen().SetWidth(static_cast<int>(V)); },
                      [](const TShape& S) { return S.Pen().Width(); }, 0, 1000),
          Enum<TShape, TPenStyle>("Pen.Style", [](TShape& S, TPenStyle V) { S.Pen().SetStyle(V); },
                                  [](const TShape& S) { return S.Pen().Style(); },
                                  {{"psSolid", TPenStyle::psSolid},
                                   {"psDash", TPenStyle::psDash},
                                   {"psDot", TPenStyle::psDot},
                                   {"psClear", TPenStyle::psClear}}),
          Enum<TShape, TShapeType>("ShapeType", &TShape::SetShapeType, &TShape::ShapeType,
                                   {{"stRectangle", TShapeType::stRectangle},
                                    {"stSquare", TShapeType::stSquare},
                                    {"stEllipse", TShapeType::stEllipse},
                                    {"stCircle", TShapeType::stCircle}}),
      });

  // TCustomEdit comes in through RegisterAbstract as the base of TEdit and TMemo, which inherit
  // its ReadOnly.
  R.RegisterAbstract<TCustomEdit>("TCustomEdit", "TWinControl",
                                  {Bool<TCustomEdit>("ReadOnly", &TCustomEdit::SetReadOnly, &TCustomEdit::ReadOnly)});
  // TEdit adds no properties of its own.
  R.Register<TEdit>("TEdit", "TCustomEdit");
  // Lines is a string list, so it is held to both the list length and string byte limits when
  // written.
  R.Register<TMemo>("TMemo", "TCustomEdit",
                    {Strings<TMemo>("Lines", [](TMemo& M, const std::vector<std::string>& V) { M.SetLines(V); },
                                   &TMemo::Lines)});

  // TButton adds no properties; TCheckBox below derives from it and adds Checked.
  R.Register<TButton>("TButton", "TWinControl");
  R.Register<TCheckBox>("TCheckBox", "TButton",
                        {Bool<TCheckBox>("Checked", &TCheckBox::SetChecked, &TCheckBox::Checked)});

  // BevelOuter is written by its constant name; a value outside the three listed makes writing
  // throw.
  R.Register<TPanel>("TPanel", "TCustomControl",
                     {Enum<TPanel, TPanelBevel>("BevelOuter", &TPanel::SetBevelOuter, &TPanel::BevelOuter,
                                                {{"bvNone", TPanelBevel::bvNone},
                                                 {"bvLowered", TPanelBevel::bvLowered},
                                                 {"bvRaised", TPanelBevel::bvRaised}})});

  // The designer position of a menu is kept but has no effect while the program runs.
  R.Register<TPopupMenu>("TPopupMenu", "TComponent",
                         {
                             Int<TPopupMenu>("Left", [](TPopupMenu& M, std::int64_t V) { M.SetDesignLeft(static_cast<int>(V)); },
                                             &TPopupMenu::DesignLeft),
                             Int<TPopupMenu>("Top", [](TPopupMenu& M, std::int64_t V) { M.SetDesignTop(static_cast<int>(V)); },
                                             &TPopupMenu::DesignTop),
                             Event("OnPopup", &TPopupMenu::OnPopup),
                         })
      .AcceptChildren<TPopupMenu, TMenuItem>([](TPopupMenu& M, TMenuItem& I) { M.Add(&I); },
                                             [](const TPopupMenu& M) { return M.Items(); });

  // Menu items take children through AcceptChildren, which is how the writer nests each item
  // inside its menu or its parent item.
  R.Register<TMenuItem>("TMenuItem", "TComponent",
                        {
                            String<TMenuItem>("Caption", &TMenuItem::SetCaption, &TMenuItem::Caption),
                            Bool<TMenuItem>("Enabled", &TMenuItem::SetEnabled, &TMenuItem::Enabled),
                            Bool<TMenuItem>("Checked", &TMenuItem::SetChecked, &TMenuItem::Checked),
                            Event("OnClick", &TMenuItem::OnClick),
                        })
      // Items written inside an item make it a submenu.
      .AcceptChildren<TMenuItem, TMenuItem>([](TMenuItem& M, TMenuItem& I) { M.Add(&I); },
                                            [](const TMenuItem& M) { return M.Items(); });
}

}  // namespace tk
