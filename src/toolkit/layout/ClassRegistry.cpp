// Sections: TClassInfo, TClassRegistry, symbols, the core classes.

#include "toolkit/layout/ClassRegistry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

#include "toolkit/window/Forms.h"

namespace tk {

// Gives the wording error messages use for an event's handler kind, by the index of its THandler
// alternative. For example, index 1 gives "a mouse event (Sender, Button, Shift, X, Y)".
std::string HandlerKindName(std::size_t HandlerIndex) {
  static const char* const Names[] = {
      "a notify event (Sender)",
      "a mouse event (Sender, Button, Shift, X, Y)",
      "a mouse-move event (Sender, Shift, X, Y)",
      "a key event (Sender, Key, Shift)",
      "a key-press event (Sender, Key)",
  };
  // The names must match THandler's alternatives one for one and in the same order; adding an
  // alternative without a name here stops the build.
  static_assert(std::size(Names) == std::variant_size_v<THandler>);
  // Any index past the table gets the generic "an event" instead of reading out of bounds.
  return HandlerIndex < std::size(Names) ? Names[HandlerIndex] : "an event";
}

namespace {

// The bits of a real: the browser's standard library has no std::bit_cast yet.
std::uint64_t Bits(double V) {
  // Copies the double's eight bytes as they are, so the comparison below sees signs and NaN
  // payloads.
  static_assert(sizeof(std::uint64_t) == sizeof(double));
  std::uint64_t Out;
  std::memcpy(&Out, &V, sizeof Out);
  return Out;
}

}  // namespace

// Values of different alternatives are never equal. Reals are compared by their bits, so 0.0 and
// -0.0 differ, and a NaN equals a NaN with the same bits.
bool SamePropValue(const TPropValue& A, const TPropValue& B) {
  if (A.index() != B.index()) return false;
  if (const auto* X = std::get_if<double>(&A)) return Bits(*X) == Bits(std::get<double>(B));
  if (const auto* X = std::get_if<std::vector<double>>(&A)) {
    const auto& Y = std::get<std::vector<double>>(B);
    // The four-iterator std::equal also returns false when the two vectors differ in length.
    return std::equal(X->begin(), X->end(), Y.begin(), Y.end(), [](double L, double R) { return Bits(L) == Bits(R); });
  }
  // For THandlerRef this compares names only, through its operator==; for TComponent* it compares
  // the pointers.
  return A == B;
}

// ---- TClassInfo ---------------------------------------------------------------------

namespace {
// Bumped by every registration of properties: a class's write order depends on its
// ancestors' declarations too, so any of them makes every cached order stale.
std::uint64_t GPropertyRevision = 1;
}  // namespace


// The revisions of both caches start at 0 while GPropertyRevision starts at 1. So the first
// FindProperty or WriteOrder call always builds its table.
TClassInfo::TClassInfo(std::string AName, const TClassInfo* AParent, std::type_index AType, TFactory AFactory,
                       TInstanceTest AIsInstance)
    : FName(std::move(AName)), FParent(AParent), FType(AType), FFactory(AFactory), FIsInstance(AIsInstance) {}

// Counts the ancestors: TComponent gives 0, TControl 1, TWinControl 2. NearestClassOf uses this to
// prefer the most derived match.
int TClassInfo::Depth() const {
  int D = 0;
  for (const TClassInfo* C = FParent; C; C = C->FParent) ++D;
  return D;
}

const TPropertyInfo* TClassInfo::FindProperty(std::string_view AName) const {
  // Double-checked build. The acquire load pairs with the release store below, so a reader that
  // sees the current revision also sees the finished FLookup without taking the lock.
  if (FLookupRevision.load(std::memory_order_acquire) != GPropertyRevision) {
    const std::lock_guard<std::mutex> Hold(FLookupLock);
    if (FLookupRevision.load(std::memory_order_relaxed) != GPropertyRevision) {
      std::size_t Count = 0;
      // A name redefined along the chain is counted once for each class that declares it, so the
      // table can come out slightly larger than needed.
      for (const TClassInfo* C = this; C; C = C->FParent) Count += C->FProperties.size();
      // At least one slot stays empty, so that a search for an absent name ends.
      std::vector<const TPropertyInfo*> Table(std::bit_ceil(Count + Count / 2 + 1), nullptr);
      const std::size_t Mask = Table.size() - 1;
      // Walks from this class upward, so the nearest class's definition claims its slot first.
      // Linear probing then finds it before an ancestor's entry of the same name can be stored.
      for (const TClassInfo* C = this; C; C = C->FParent)
        for (const auto& [Name, Prop] : C->FProperties)
          for (std::size_t I = NameHash(Name) & Mask;; I = (I + 1) & Mask) {
            if (Table[I] == nullptr) {
              Table[I] = &Prop;
              break;
            }
            if (Table[I]->Name == Name) break;  // a nearer class's property of that name
          }
      FLookup = std::move(Table);
      FLookupRevision.store(GPropertyRevision, std::memory_order_release);
    }
  }
  if (FLookup.empty()) return nullptr;
  const std::size_t Mask = FLookup.size() - 1;
  // Probes from the name's hash until it reaches the name or a null slot. The table always has
  // more slots than entries, so some slot is null and the loop ends.
  for (std::size_t I = NameHash(AName) & Mask;; I = (I + 1) & Mask) {
    const TPropertyInfo* P = FLookup[I];
    if (P == nullptr) return nullptr;
    if (P->Name == AName) return P;
  }
}

// Only one check is needed per class. Every key that starts with "Prefix." sorts right at
// lower_bound in an ordered map. For example, with "Font" the first key not below "Font." is
// "Font.Charset" when it exists; when there is no such key, the key found there (say "FontX")
// fails starts_with.
bool TClassInfo::HasPropertyGroup(std::string_view Prefix) const {
  const std::string Start = std::string(Prefix) + ".";
  for (const TClassInfo* C = this; C; C = C->FParent) {
    auto It = C->FProperties.lower_bound(Start);
    if (It != C->FProperties.end() && It->first.starts_with(Start)) return true;
  }
  return false;
}

TClassInfo& TClassInfo::AddProperties(std::vector<TPropertyInfo> Props) {
  // All or none: a refused list leaves the class, and the tables built from it by
  // revision, as they were.
  for (const TPropertyInfo& P : Props) {
    // Both the setter and the getter are checked for the whole list before anything changes, so a
    // throw leaves the class and GPropertyRevision untouched.
    if (!P.Set) throw Exception("property " + FName + "." + P.Name + " has no setter");
    if (!P.Get) throw Exception("property " + FName + "." + P.Name + " has no getter");
  }
  for (TPropertyInfo& P : Props) {
    std::string Key = P.Name;
    // A name goes into FDeclared only the first time. Redeclaring it on the same class therefore
    // keeps its original place in write order, while the map holds the new definition.
    if (!FProperties.contains(Key)) FDeclared.push_back(Key);
    FProperties.insert_or_assign(std::move(Key), std::move(P));
  }
  // The revision is bumped even for an empty list, as Add passes for classes without properties of
  // their own. Every class's cached tables then rebuild, because a descendant's tables include
  // this class's properties.
  ++GPropertyRevision;
  return *this;
}

std::vector<const TPropertyInfo*> TClassInfo::WriteOrder() const {
  // Saving an arrangement asks for it once per class per save; building it walks
  // the chain's maps by name, which cost more than the save itself.
  if (FOrderRevision != GPropertyRevision) {
    // Rebuilt only after a registration. The vector is returned as a copy of the cached one.
    FOrder = BuildWriteOrder();
    FOrderRevision = GPropertyRevision;
  }
  return FOrder;
}

// The chain is collected from this class upward, then walked from TComponent down. Seen keeps the
// first place a name takes, while FindProperty supplies the nearest class's definition. For
// example, a class that redefines Caption keeps Caption right after Height, as TControl declared
// it, but the entry points to the redefinition.
std::vector<const TPropertyInfo*> TClassInfo::BuildWriteOrder() const {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = this; C; C = C->FParent) Chain.push_back(C);
  std::vector<const TPropertyInfo*> Out;
  std::set<std::string_view> Seen;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const std::string& Name : (*It)->FDeclared)
      if (Seen.insert(Name).second) Out.push_back(FindProperty(Name));
  return Out;
}

// Every lister of every class in the chain appends to Out. A lister adds children only when
// AParent casts to its parent class, so results from several levels are concatenated.
void TClassInfo::ListChildren(const TComponent& AParent, std::vector<TComponent*>& Out) const {
  for (const TClassInfo* C = this; C; C = C->FParent)
    for (const TChildLister& Lister : C->FListers) Lister(AParent, Out);
}

// The first class from this one upward that called SetBoundsArranged decides, and -1 defers to the
// parent class. When no class in the chain set it, bounds are kept.
bool TClassInfo::BoundsArranged() const {
  for (const TClassInfo* C = this; C; C = C->FParent)
    if (C->FBoundsArranged >= 0) return C->FBoundsArranged != 0;
  return true;
}

// Adders are tried nearest class first. An adder returns false when either cast fails, so the
// search continues up the chain. For example, a TControl given to a TWinControl descendant with no
// adders of its own reaches TWinControl's adder, which calls SetParent.
bool TClassInfo::AddChild(TComponent& AParent, TComponent& Child) const {
  for (const TClassInfo* C = this; C; C = C->FParent)
    for (const TChildAdder& Adder : C->FAdders)
      if (Adder(AParent, Child)) return true;
  return false;
}

// ---- TClassRegistry -----------------------------------------------------------------

TClassRegistry::TClassRegistry() {
  // The core classes come first because Add throws for a parent class that is not yet registered.
  RegisterCoreClasses(*this);
  RegisterStdClasses(*this);
}

// A function-local static, built on the first call with the language's thread-safe initialisation.
// The constructor registers through its argument rather than through Instance, so it does not
// re-enter here.
TClassRegistry& TClassRegistry::Instance() {
  static TClassRegistry Registry;
  return Registry;
}

TClassInfo& TClassRegistry::Add(std::string Name, std::string_view ParentName, std::type_index Type,
                                TClassInfo::TFactory Factory, TClassInfo::TInstanceTest IsInstance,
                                std::vector<TPropertyInfo> Props) {
  // Every check runs before anything is stored, so a refused class leaves the registry unchanged.
  if (Name.empty()) throw Exception("a registered class needs a name");
  if (Contains(Name)) throw Exception("class " + Name + " is already registered");
  const TClassInfo* Parent = nullptr;
  if (!ParentName.empty()) {
    Parent = Find(ParentName);
    if (!Parent) throw Exception("class " + Name + ": parent class " + std::string(ParentName) + " is not registered");
  } else if (Type != std::type_index(typeid(TComponent))) {
    throw Exception("class " + Name + " needs a registered parent class");
  }
  auto Info = std::make_unique<TClassInfo>(Name, Parent, Type, Factory, IsInstance);
  // If this throws, Info is freed when it goes out of scope and the class is never stored.
  Info->AddProperties(std::move(Props));
  TClassInfo& Result = *Info;
  FClasses.emplace(std::move(Name), std::move(Info));
  // try_emplace keeps the first class registered for a C++ type. A second name for the same type
  // is found only by name.
  FByType.try_emplace(Type, &Result);
  {
    std::lock_guard<std::mutex> Hold(FNearestLock);
    FNearest.clear();  // a class nearer than the one found may have come
  }
  return Result;
}

// The classes come in name order, because FClasses is a std::map.
std::vector<const TClassInfo*> TClassRegistry::Classes() const {
  std::vector<const TClassInfo*> Out;
  for (const auto& [Name, Info] : FClasses) Out.push_back(Info.get());
  return Out;
}

// std::less<> lets a string_view look up the map without building a std::string.
const TClassInfo* TClassRegistry::Find(std::string_view Name) const {
  auto It = FClasses.find(Name);
  return It == FClasses.end() ? nullptr : It->second.get();
}

TClassInfo* TClassRegistry::FindMutable(std::string_view Name) {
  auto It = FClasses.find(Name);
  return It == FClasses.end() ? nullptr : It->second.get();
}

const TClassInfo* TClassRegistry::FindByType(const std::type_info& Type) const {
  auto It = FByType.find(std::type_index(Type));
  return It == FByType.end() ? nullptr : It->second;
}

// An exact type match needs neither the lock nor the cache. Otherwise, each class whose IsInstance
// holds is tested, and the strictly deeper one wins, so a tie keeps the first in name order. For
// example, a form class registered under no name resolves to TForm at depth 4, not to TControl at
// depth 1. A null answer is cached too.
const TClassInfo* TClassRegistry::NearestClassOf(const TComponent& C) const {
  if (const TClassInfo* Exact = FindByType(typeid(C))) return Exact;
  // The answer depends on the dynamic type alone, and each test is a dynamic_cast.
  const std::type_index Type(typeid(C));
  std::lock_guard<std::mutex> Hold(FNearestLock);
  if (auto It = FNearest.find(Type); It != FNearest.end()) return It->second;
  const TClassInfo* Best = nullptr;
  for (const auto& [Name, Info] : FClasses)
    if (Info->IsInstance(&C) && (!Best || Info->Depth() > Best->Depth())) Best = Info.get();
  FNearest.emplace(Type, Best);
  return Best;
}

std::string TClassRegistry::NameOf(const std::type_info& Type) const {
  const TClassInfo* Info = FindByType(Type);
  // A type with no registered class still gives readable text for error messages.
  return Info ? Info->Name() : std::string("a component of the expected class");
}

// ---- symbols ------------------------------------------------------------------------

const TSymbols& ColorSymbols() {
  // Built on the first call and shared: each prop::Color copies this handle, so all colour
  // properties point to one vector and SharesWith holds among them.
  static const TSymbols Symbols = {
      {"clBlack", clBlack},
      {"clMaroon", 0x000080},
      {"clGreen", 0x008000},
      {"clOlive", 0x008080},
      {"clNavy", clNavy},
      {"clPurple", 0x800080},
      {"clTeal", 0x808000},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clRed", clRed},
      {"clLime", 0x00FF00},
      {"clYellow", 0x00FFFF},
      {"clBlue", clBlue},
      {"clFuchsia", 0xFF00FF},
      {"clAqua", 0xFFFF00},
      {"clWhite", clWhite},
      {"clNone", clNone},
      {"clBtnFace", clBtnFace},
      {"clWindowText", clWindowText},
      {"clWindow", clWindow},
      {"clMenu", clMenu},
      {"clBtnShadow", clBtnShadow},
      {"clBtnHighlight", clBtnHighlight},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clGrayText", clGrayText},
      {"cl3DDkShadow", cl3DDkShadow},
  };
  return Symbols;
}

const TSymbols& CursorSymbols() {
  // Shared through the Cursor property's Constants, whose range is a 16-bit signed integer.
  static const TSymbols Symbols = {
      {"crDefault", crDefault}, {"crArrow", crArrow},       {"crIBeam", crIBeam}, {"crSizeNESW", crSizeNESW},
      {"crSizeNS", crSizeNS},   {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE}, {"crDrag", crDrag},
      {"crNoDrop", crNoDrop},
  };
  return Symbols;
}

// ---- the core classes ---------------------------------------------------------------

void RegisterCoreClasses(TClassRegistry& R) {
  using namespace prop;
  constexpr std::int64_t Int16Min = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t Int16Max = std::numeric_limits<std::int16_t>::max();

  // TComponent is the only class with an empty parent name, which Add accepts only for
  // TComponent's type.
  R.RegisterAbstract<TComponent>("TComponent", "", {Int<TComponent>("Tag", &TComponent::SetTag, &TComponent::Tag)});

  // This list's order is the write order for every control after Tag. Dotted names such as
  // Font.Name make HasPropertyGroup("Font") true. Font.Charset accepts 0 to 255 as a number or as
  // one of its three names.
  R.RegisterAbstract<TControl>(
      "TControl", "TComponent",
      {
          Int<TControl>("Left", &TControl::SetLeft, &TControl::Left),
          Int<TControl>("Top", &TControl::SetTop, &TControl::Top),
          Int<TControl>("Width", &TControl::SetWidth, &TControl::Width),
          Int<TControl>("Height", &TControl::SetHeight, &TControl::Height),
          String<TControl>("Caption", &TControl::SetCaption, &TControl::Caption),
          String<TControl>("Text", &TControl::SetText, &TControl::Text),
          Bool<TControl>("Visible", &TControl::SetVisible, &TControl::Visible),
          Bool<TControl>("Enabled", &TControl::SetEnabled, &TControl::Enabled),
          Color<TControl>("Color", &TControl::SetColor, &TControl::Color),
          Bool<TControl>("ParentColor", &TControl::SetParentColor, &TControl::ParentColor),
          String<TControl>("Font.Name", [](TControl& C, const std::string& V) { C.Font().SetName(V); },
                           [](const TControl& C) { return C.Font().Name(); }),
          Int<TControl>("Font.Height", [](TControl& C, std::int64_t V) { C.Font().SetHeight(static_cast<int>(V)); },
                        [](const TControl& C) { return C.Font().Height(); },
                        -1000, 1000),
          Int<TControl>("Font.Size", [](TControl& C, std::int64_t V) { C.Font().SetSize(static_cast<int>(V)); },
                        [](const TControl& C) { return C.Font().Size(); },
                        -1000, 1000),
          Color<TControl>("Font.Color", [](TControl& C, TColor V) { C.Font().SetColor(V); },
                          [](const TControl& C) { return C.Font().Color(); }),
          Set<TControl, std::uint8_t>("Font.Style", [](TControl& C, std::uint8_t V) { C.Font().SetStyle(V); },
                                      [](const TControl& C) { return C.Font().Style(); },
                                      {{"fsBold", fsBold},
                                       {"fsItalic", fsItalic},
                                       {"fsUnderline", fsUnderline},
                                       {"fsStrikeOut", fsStrikeOut}}),
          Int<TControl>("Font.Charset",
                        [](TControl& C, std::int64_t V) { C.Font().SetCharset(static_cast<std::uint8_t>(V)); },
                        [](const TControl& C) { return C.Font().Charset(); }, 0, 255,
                        {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", 2}}),
          Bool<TControl>("ParentFont", &TControl::SetParentFont, &TControl::ParentFont),
          Int<TControl>("Cursor", [](TControl& C, std::int64_t V) { C.SetCursor(static_cast<TCursor>(V)); }, &TControl::Cursor,
                        Int16Min, Int16Max, CursorSymbols()),
          String<TControl>("Hint", &TControl::SetHint, &TControl::Hint),
          Bool<TControl>("ShowHint", &TControl::SetShowHint, &TControl::ShowHint),
          Bool<TControl>("ParentShowHint", &TControl::SetParentShowHint, &TControl::ParentShowHint),
          Enum<TControl, THelpType>("HelpType", &TControl::SetHelpType, &TControl::HelpType,
                                    {{"htKeyword", THelpType::htKeyword}, {"htContext", THelpType::htContext}}),
          String<TControl>("HelpKeyword", &TControl::SetHelpKeyword, &TControl::HelpKeyword),
          Int<TControl>("HelpContext", [](TControl& C, std::int64_t V) { C.SetHelpContext(static_cast<int>(V)); },
                        &TControl::HelpContext),
          Event("OnClick", &TControl::OnClick),
          Event("OnDblClick", &TControl::OnDblClick),
          Event("OnMouseDown", &TControl::OnMouseDown),
          Event("OnMouseMove", &TControl::OnMouseMove),
          Event("OnMouseUp", &TControl::OnMouseUp),
      });
  // Controls take controls only where they have a window to hold them.
  R.RegisterAbstract<TGraphicControl>("TGraphicControl", "TControl");

  // TabOrder accepts -1 up to the 16-bit maximum. The reader checks that range before the setter
  // runs, so the narrowing to int in the setter cannot lose digits.
  R.RegisterAbstract<TWinControl>("TWinControl", "TControl",
                                  {
                                      Int<TWinControl>("TabOrder", [](TWinControl& C, std::int64_t V) {
                                        C.SetTabOrder(static_cast<int>(V));
                                      }, &TWinControl::TabOrder, -1, Int16Max),
                                      Bool<TWinControl>("TabStop", &TWinControl::SetTabStop, &TWinControl::TabStop),
                                      Event("OnKeyDown", &TWinControl::OnKeyDown),
                                      Event("OnKeyUp", &TWinControl::OnKeyUp),
                                      Event("OnKeyPress", &TWinControl::OnKeyPress),
                                      Event("OnEnter", &TWinControl::OnEnter),
                                      Event("OnExit", &TWinControl::OnExit),
                                  })
      .AcceptChildren<TWinControl, TControl>([](TWinControl& P, TControl& C) { C.SetParent(&P); },
                                             [](const TWinControl& P) {
                                               // The list is built in Controls index order. The
                                               // header lets a lister give children in any order,
                                               // but this one keeps the parent's own order.
                                               std::vector<TControl*> Out;
                                               Out.reserve(static_cast<std::size_t>(P.ControlCount()));
                                               for (int I = 0; I < P.ControlCount(); ++I) Out.push_back(P.Controls(I));
                                               return Out;
                                             });
  // TCustomControl declares nothing of its own. It still adds a level to the chain, so TForm sits
  // at depth 4 and inherits TWinControl's properties and children.
  R.RegisterAbstract<TCustomControl>("TCustomControl", "TWinControl");

  // A form is only ever the root of its own description, never created inside one.
  R.RegisterAbstract<TForm>(
      "TForm", "TCustomControl",
      {
          Reference<TForm, TWinControl>("ActiveControl", &TForm::SetActiveControl, &TForm::ActiveControl),
          Bool<TForm>("OldCreateOrder", &TForm::SetOldCreateOrder, &TForm::OldCreateOrder),
          Bool<TForm>("Scaled", &TForm::SetScaled, &TForm::Scaled),
          Bool<TForm>("KeyPreview", &TForm::SetKeyPreview, &TForm::KeyPreview),
          Int<TForm>("PixelsPerInch", [](TForm& F, std::int64_t V) { F.SetPixelsPerInch(static_cast<int>(V)); },
                     &TForm::PixelsPerInch, 1,
                     10000),
          Int<TForm>("TextHeight", [](TForm& F, std::int64_t V) { F.SetTextHeight(static_cast<int>(V)); },
                     &TForm::TextHeight, 0, 10000),
          Int<TForm>("ClientWidth", [](TForm& F, std::int64_t V) { F.SetClientSize(static_cast<int>(V), F.ClientHeight()); },
                     &TForm::ClientWidth,
                     0, std::numeric_limits<std::int32_t>::max() - 2 * FormBorderWidth),
          Int<TForm>("ClientHeight", [](TForm& F, std::int64_t V) { F.SetClientSize(F.ClientWidth(), static_cast<int>(V)); },
                     // The frame is added to the client size: more would overflow.
                     &TForm::ClientHeight,
                     0, std::numeric_limits<std::int32_t>::max() - FormBorderWidth - FormCaptionHeight),
          Event("OnCreate", &TForm::OnCreate),
          Event("OnClose", &TForm::OnClose),
          Event("OnDestroy", &TForm::OnDestroy),
      });
}

}  // namespace tk
