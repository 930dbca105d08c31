// Sections: saving (to text, or held as a snapshot), applying (read from text, or
// planned from a snapshot).

#include "toolkit/layout/Arrangement.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "toolkit/core/TextFile.h"
#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/layout/LayoutLexer.h"
#include "toolkit/layout/LayoutText.h"
#include "toolkit/window/Forms.h"

namespace tk {

namespace {

using namespace layout;

// Larger than a description's limits: a form built in code may hold more controls
// than a description can create, and its own arrangement must apply again. Ten
// thousand controls with long names nested a few levels deep stay well inside.
constexpr std::size_t MaxArrangementTextBytes = 8 << 20;
constexpr int MaxArrangementControls = 100000;

const char* const BoundNames[] = {"Left", "Top", "Width", "Height"};

// ---- saving -------------------------------------------------------------------------

}  // namespace

// What a snapshot holds: each control SaveArrangement would write, in the order it
// would write them (parents before children), with what it would write of it.
struct TArrangementSnapshot::TData {
  struct TEntry {
    TControl* Control;
    TAliveToken Alive;
    std::string Name;
    std::string ClassName;
    bool Placed;  // its class keeps its bounds
    int Bounds[4];
    std::vector<std::pair<const TPropertyInfo*, TPropValue>> Props;
    std::vector<std::size_t> Children;  // entries, back to front
  };
  const TWinControl* Root = nullptr;
  int ClientWidth = 0, ClientHeight = 0;
  std::vector<TEntry> Entries;
  std::vector<std::size_t> RootChildren;
};

namespace {

// Writes the text, or with Snap given, records the same controls and values into it.
class TSaver {
 public:
  explicit TSaver(TArrangementSnapshot::TData* Snap = nullptr) : FSnap(Snap) {}

  std::string Run(const TWinControl& Root) {
    const TClassInfo* Cls = FRegistry.NearestClassOf(Root);
    if (!Cls) throw Exception("the root's class is not registered");
    if (!IsIdentifier(Root.Name())) throw Exception("the root has no name an arrangement can hold");
    FOut.reserve(64 * static_cast<std::size_t>(Root.ComponentCount() + 1));
    FOut += Cls->Name();
    FOut += ' ';
    FOut += Root.Name();
    // Everything is written within the bounds the applier accepts, so that a saved
    // arrangement always reads back: a window sized beyond the largest client size,
    // or a control given a negative size (drawn as an empty one), would otherwise be
    // saved into a file that is refused on the next start.
    const auto Within = [this](std::string_view Path, int V) {
      return std::clamp<int>(V, 0, static_cast<int>(FRegistry.Find("TForm")->FindProperty(Path)->Max));
    };
    FOut += " {\n  ClientWidth = ";
    FOut += std::to_string(Within("ClientWidth", Root.ClientWidth()));
    FOut += "\n  ClientHeight = ";
    FOut += std::to_string(Within("ClientHeight", Root.ClientHeight()));
    FOut += '\n';
    if (FSnap) {
      FSnap->Root = &Root;
      FSnap->ClientWidth = Within("ClientWidth", Root.ClientWidth());
      FSnap->ClientHeight = Within("ClientHeight", Root.ClientHeight());
      FSiblings = &FSnap->RootChildren;
    }
    Children(Root, 1);
    FOut += "}\n";
    if (FOut.size() > MaxArrangementTextBytes)
      throw Exception("the arrangement is longer than " + std::to_string(MaxArrangementTextBytes) +
                      " bytes, more than it could apply again");
    return std::move(FOut);
  }

 private:
  void Indent(int Depth) { FOut.append(static_cast<std::size_t>(2 * Depth), ' '); }

  // What the applier would refuse is left out the way an unnamed control is, with
  // everything inside it, so that the rest of the arrangement still applies: controls
  // nested deeper than it reads, those past its count, and a later sibling of a name
  // already written (the toolkit allows one; the applier finds controls by name).
  void Children(const TWinControl& Parent, int Depth) {
    if (Depth >= MaxLayoutDepth) return;
    std::unordered_set<std::string_view> Written;
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      const TControl& C = *Parent.Controls(I);
      if (FCount >= MaxArrangementControls) return;
      // The applier finds the first sibling of a name, written or not.
      if (IsIdentifier(C.Name()) && Written.insert(C.Name()).second) Control(C, Depth);
    }
  }

  void Control(const TControl& C, int Depth) {
    const TClassInfo* Cls = FRegistry.NearestClassOf(C);
    if (!Cls) return;
    ++FCount;
    if (FSnap) return Record(C, *Cls, Depth);
    Indent(Depth);
    FOut += Cls->Name();
    FOut += ' ';
    FOut += C.Name();
    FOut += " {\n";
    if (Cls->BoundsArranged()) {
      const int Values[] = {C.Left(), C.Top(), std::max(C.Width(), 0), std::max(C.Height(), 0)};
      for (int I = 0; I < 4; ++I) {
        Indent(Depth + 1);
        FOut += BoundNames[I];
        FOut += " = ";
        FOut += std::to_string(Values[I]);
        FOut += '\n';
      }
    }
    for (const TPropertyInfo* P : Kept(*Cls)) {
      Indent(Depth + 1);
      FOut += P->Name;
      FOut += " = ";
      AppendValue(FOut, *P, P->Get(C));
      FOut += '\n';
    }
    if (const auto* W = AsWinControl(&C)) Children(*W, Depth + 1);
    Indent(Depth);
    FOut += "}\n";
  }

  // The snapshot's entry of C: the values the text would hold, as the applier would
  // read them back.
  void Record(const TControl& C, const TClassInfo& Cls, int Depth) {
    const std::size_t Index = FSnap->Entries.size();
    FSiblings->push_back(Index);
    TArrangementSnapshot::TData::TEntry E{const_cast<TControl*>(&C), C.AliveToken(), C.Name(), Cls.Name(), Cls.BoundsArranged(),
                                          {C.Left(), C.Top(), std::max(C.Width(), 0), std::max(C.Height(), 0)},
                                          {}, {}};
    for (const TPropertyInfo* P : Kept(Cls)) E.Props.emplace_back(P, P->Get(C));
    FSnap->Entries.push_back(std::move(E));
    if (const auto* W = AsWinControl(&C)) {
      std::vector<std::size_t> Inside;
      std::vector<std::size_t>* Outer = std::exchange(FSiblings, &Inside);
      Children(*W, Depth + 1);
      FSiblings = Outer;
      FSnap->Entries[Index].Children = std::move(Inside);
    }
  }

  const std::vector<const TPropertyInfo*>& Kept(const TClassInfo& Cls) {
    auto It = FKept.find(&Cls);
    if (It == FKept.end()) {
      std::vector<const TPropertyInfo*> Props;
      for (const TPropertyInfo* P : Cls.WriteOrder())
        if (P->Arranged) Props.push_back(P);
      It = FKept.emplace(&Cls, std::move(Props)).first;
    }
    return It->second;
  }

  TClassRegistry& FRegistry = TClassRegistry::Instance();
  TArrangementSnapshot::TData* FSnap;
  std::vector<std::size_t>* FSiblings = nullptr;  // the entry list of the parent being recorded
  std::string FOut;
  int FCount = 0;
  std::unordered_map<const TClassInfo*, std::vector<const TPropertyInfo*>> FKept;
};

// ---- applying -----------------------------------------------------------------------

struct TBoundsStep {
  TControl* Control;
  std::optional<int> Bounds[4];  // Left, Top, Width, Height
  bool Placed;                   // false: its class keeps its bounds out
  std::string ClassName;         // as the text names it
  TPos Pos;                      // of its name
};

struct TPropStep {
  TControl* Control;
  const TPropertyInfo* Prop;
  TPropValue Value;
  TPos Pos;
};

// A control the text names inside another parent than the one it has: it moves there.
struct TMoveStep {
  TControl* Control;
  TWinControl* Parent;
  TPos Pos;
};

struct TPlan {
  std::optional<int> ClientWidth, ClientHeight;
  std::vector<TMoveStep> Moves;  // in the text's order, parents before children
  std::vector<TBoundsStep> Bounds;  // parents before children
  std::vector<TPropStep> Props;
  // Per parent, its named children in the text's order.
  std::vector<std::pair<TWinControl*, std::vector<TControl*>>> Stacks;
};

class TApplier {
 public:
  TApplier(TWinControl& ARoot, std::string_view AText) : FRoot(ARoot), FLex(AText) {}

  TArrangementResult Run() {
    ReadRoot();
    Apply();
    FResult.Applied = static_cast<int>(FPlan.Bounds.size());
    return std::move(FResult);
  }

  // The plan the text of the snapshot would give, from the controls it holds.
  TArrangementResult Run(const TArrangementSnapshot::TData& Snap) {
    FPlan.ClientWidth = Snap.ClientWidth;
    FPlan.ClientHeight = Snap.ClientHeight;
    std::vector<TControl*> Order;
    for (std::size_t I : Snap.RootChildren)
      if (TControl* C = PlanControl(Snap, I, &FRoot)) Order.push_back(C);
    if (!Order.empty()) FPlan.Stacks.emplace_back(&FRoot, std::move(Order));
    Apply();
    FResult.Applied = static_cast<int>(FPlan.Bounds.size());
    return std::move(FResult);
  }

 private:
  TToken Expect(TTok Kind, const std::string& What) {
    if (FLex.Peek().Kind != Kind) Fail(FLex.Peek().Pos, "expected " + What);
    return FLex.Next();
  }

  void ReadRoot() {
    const TToken ClassTok = Expect(TTok::Ident, "the form's class name");
    const TToken NameTok = Expect(TTok::Ident, "the form's name after its class name");
    Expect(TTok::LBrace, "'{' after the form's name");
    const TClassInfo* Cls = FRegistry.NearestClassOf(FRoot);
    const std::string Own = (Cls ? Cls->Name() : std::string("?")) + " " + FRoot.Name();
    if (!Cls || ClassTok.Text != Cls->Name() || NameTok.Text != FRoot.Name())
      Fail(ClassTok.Pos, "the arrangement is for " + ClassTok.Text + " " + NameTok.Text + ", not for " + Own);
    std::vector<TControl*> Order;
    std::unordered_set<std::string> Siblings;
    for (;;) {
      TToken Tok = FLex.Next();
      if (Tok.Kind == TTok::RBrace) break;
      if (Tok.Kind == TTok::End) Fail(Tok.Pos, "expected '}' before the end of the arrangement");
      if (Tok.Kind != TTok::Ident) Fail(Tok.Pos, "expected a property name, a control or '}'");
      if (FLex.Peek().Kind == TTok::Ident) {
        if (TControl* C = ReadControl(&FRoot, Tok, 1, Siblings)) Order.push_back(C);
        continue;
      }
      const std::string Path = ReadPath(Tok);
      if (Path != "ClientWidth" && Path != "ClientHeight")
        Fail(Tok.Pos, "'" + Path + "' is not part of an arrangement (the form keeps only ClientWidth and ClientHeight)");
      const TPropertyInfo* Size = FRegistry.Find("TForm")->FindProperty(Path);
      const int V = ReadInt(Path, 0, Size->Max);
      (Path == "ClientWidth" ? FPlan.ClientWidth : FPlan.ClientHeight) = V;
    }
    const TToken& After = FLex.Peek();
    if (After.Kind != TTok::End) Fail(After.Pos, "expected the end of the arrangement after the form's closing '}'");
    if (!Order.empty()) FPlan.Stacks.emplace_back(&FRoot, std::move(Order));
  }

  std::string ReadPath(const TToken& First) {
    std::string Path = First.Text;
    while (FLex.Peek().Kind == TTok::Dot) {
      FLex.Next();
      Path += '.';
      Path += Expect(TTok::Ident, "a name after '.'").Text;
      if (Path.size() > 4 * MaxLayoutIdentifierLength) Fail(First.Pos, "property path too long");
    }
    Expect(TTok::Equals, "'=' after the property name");
    return Path;
  }

  int ReadInt(const std::string& Name, std::int64_t Min, std::int64_t Max) {
    const TToken Tok = FLex.Next();
    if (Tok.Kind != TTok::Integer) Fail(Tok.Pos, "expected an integer for " + Name);
    if (Tok.Int < Min || Tok.Int > Max)
      Fail(Tok.Pos, "value " + std::to_string(Tok.Int) + " out of range for " + Name + " (expected " +
                        std::to_string(Min) + " to " + std::to_string(Max) + ")");
    return static_cast<int>(Tok.Int);
  }

  // A value of a kept property: the scalar kinds an editing option takes.
  TPropValue ReadValue(const TPropertyInfo& P, const std::string& Name) {
    const TToken Tok = FLex.Next();
    switch (P.Kind) {
      case TValueKind::Integer: {
        std::int64_t V = 0;
        if (Tok.Kind == TTok::Integer) {
          V = Tok.Int;
        } else if (Tok.Kind == TTok::Ident && Symbol(P, Tok.Text, V)) {
        } else {
          Fail(Tok.Pos, "expected an integer for " + Name);
        }
        if (V < P.Min || V > P.Max) Fail(Tok.Pos, "value " + std::to_string(V) + " out of range for " + Name);
        return TPropValue(std::in_place_type<std::int64_t>, V);
      }
      case TValueKind::Boolean:
        if (Tok.Kind == TTok::Ident && (Tok.Text == "true" || Tok.Text == "false"))
          return TPropValue(std::in_place_type<bool>, Tok.Text == "true");
        Fail(Tok.Pos, "expected true or false for " + Name);
      case TValueKind::Enum: {
        std::int64_t V = 0;
        if (Tok.Kind == TTok::Ident && Symbol(P, Tok.Text, V)) return TPropValue(std::in_place_type<std::int64_t>, V);
        Fail(Tok.Pos, "expected one of the names of " + Name);
      }
      case TValueKind::Real:
        if (Tok.Kind == TTok::Real) return TPropValue(std::in_place_type<double>, Tok.Real);
        if (Tok.Kind == TTok::Integer) return TPropValue(std::in_place_type<double>, static_cast<double>(Tok.Int));
        Fail(Tok.Pos, "expected a number for " + Name);
      case TValueKind::String:
        if (Tok.Kind == TTok::String) return TPropValue(std::in_place_type<std::string>, Tok.Text);
        Fail(Tok.Pos, "expected a string for " + Name);
      default:
        Fail(Tok.Pos, Name + " cannot be kept in an arrangement");
    }
  }

  static bool Symbol(const TPropertyInfo& P, const std::string& Text, std::int64_t& V) {
    for (const auto& [Id, Value] : P.Symbols)
      if (Id == Text) {
        V = Value;
        return true;
      }
    return false;
  }

  // A value of a control left alone: checked for its form only.
  void SkipValue() {
    const TToken Tok = FLex.Next();
    if (Tok.Kind == TTok::Integer || Tok.Kind == TTok::Real || Tok.Kind == TTok::String || Tok.Kind == TTok::Ident)
      return;
    Fail(Tok.Pos, "expected a value after '='");
  }

  // The child of Parent named Name, through a table built once per parent.
  TControl* FindChild(TWinControl& Parent, const std::string& Name) {
    auto It = FChildren.find(&Parent);
    if (It == FChildren.end()) {
      std::unordered_map<std::string_view, TControl*> Table;
      Table.reserve(static_cast<std::size_t>(Parent.ControlCount()));
      for (int I = 0; I < Parent.ControlCount(); ++I) {
        TControl* C = Parent.Controls(I);
        if (!C->Name().empty()) Table.emplace(C->Name(), C);
      }
      It = FChildren.emplace(&Parent, std::move(Table)).first;
    }
    auto Found = It->second.find(Name);
    return Found == It->second.end() ? nullptr : Found->second;
  }

  // The control named Name anywhere under the root, when exactly one has that name.
  TControl* FindAnywhere(const std::string& Name) {
    if (!FEverywhereBuilt) {
      FEverywhereBuilt = true;
      std::vector<const TWinControl*> Parents{&FRoot};
      for (std::size_t I = 0; I < Parents.size(); ++I)
        for (int J = 0; J < Parents[I]->ControlCount(); ++J) {
          TControl* C = Parents[I]->Controls(J);
          if (!C->Name().empty()) {
            auto [It, New] = FEverywhere.emplace(C->Name(), C);
            if (!New) It->second = nullptr;  // named twice: ambiguous, never moved
          }
          if (const auto* W = AsWinControl(C)) Parents.push_back(W);
        }
    }
    const auto Found = FEverywhere.find(Name);
    return Found == FEverywhere.end() ? nullptr : Found->second;
  }

  // Why C may not move into Parent, or nothing when it may: only into a container,
  // never into itself or a control inside it, and only a control whose class keeps its
  // bounds (one that follows something else, like a stretch handle, stays put).
  static std::optional<std::string> CannotMove(const TControl& C, const TClassInfo& Cls, const TWinControl& Parent) {
    if (!Cls.BoundsArranged()) return "its class keeps where it sits out of an arrangement";
    if (!(Parent.ControlStyle() & csAcceptsControls)) return Parent.Name() + " takes no controls";
    for (const TControl* P = &Parent; P; P = P->Parent())
      if (P == &C) return Parent.Name() + " lies inside it";
    return std::nullopt;
  }

  void Skip(const TToken& ClassTok, const TToken& NameTok, std::string Reason) {
    FResult.Skipped.push_back({NameTok.Text, ClassTok.Text, NameTok.Pos.Line, NameTok.Pos.Column, std::move(Reason)});
  }

  // One control's entry, its class already read; Parent is null when the parent's own
  // entry is left alone. Gives the control when the entry applies.
  // Siblings holds the names read so far in the same parent: a name is found in its
  // parent only, so it may come again under another.
  TControl* ReadControl(TWinControl* Parent, const TToken& ClassTok, int Depth, std::unordered_set<std::string>& Siblings) {
    const TToken NameTok = FLex.Next();
    Expect(TTok::LBrace, "'{' after the control's name");
    if (Depth >= MaxLayoutDepth)
      Fail(ClassTok.Pos, "controls nested deeper than " + std::to_string(MaxLayoutDepth) + " levels");
    if (++FCount > MaxArrangementControls)
      Fail(ClassTok.Pos, "more than " + std::to_string(MaxArrangementControls) + " controls");
    if (!Siblings.insert(NameTok.Text).second)
      Fail(NameTok.Pos, "control '" + NameTok.Text + "' is named twice in the same parent");

    TControl* C = Parent ? FindChild(*Parent, NameTok.Text) : nullptr;
    // Not in that parent: a control the user moved into another container, found
    // elsewhere under the root, moves there.
    bool Moves = false;
    if (Parent && !C) {
      C = FindAnywhere(NameTok.Text);
      Moves = C != nullptr;
    }
    const TClassInfo* Cls = C ? FRegistry.NearestClassOf(*C) : nullptr;
    if (!Parent) {
      Skip(ClassTok, NameTok, "its parent is left alone");
    } else if (!C) {
      Skip(ClassTok, NameTok, "the form has no control of that name in " + Parent->Name());
    } else if (!Cls || Cls->Name() != ClassTok.Text) {
      Skip(ClassTok, NameTok, "the form's " + NameTok.Text + " is a " + (Cls ? Cls->Name() : std::string("control of another class")));
      C = nullptr;
    } else if (Moves) {
      if (const std::optional<std::string> Why = CannotMove(*C, *Cls, *Parent)) {
        Skip(ClassTok, NameTok, "it cannot move into " + Parent->Name() + ": " + *Why);
        C = nullptr;
      } else {
        FPlan.Moves.push_back({C, Parent, NameTok.Pos});
      }
    }

    // Parents before their children: the parent's new client area holds them.
    const std::size_t Step = FPlan.Bounds.size();
    if (C) FPlan.Bounds.push_back({C, {}, Cls->BoundsArranged(), ClassTok.Text, NameTok.Pos});
    std::vector<TControl*> Order;
    std::unordered_set<std::string> Children;
    for (;;) {
      TToken Tok = FLex.Next();
      if (Tok.Kind == TTok::RBrace) break;
      if (Tok.Kind == TTok::End) Fail(Tok.Pos, "expected '}' before the end of the arrangement");
      if (Tok.Kind != TTok::Ident) Fail(Tok.Pos, "expected a property name, a control or '}'");
      if (FLex.Peek().Kind == TTok::Ident) {
        auto* W = AsWinControl(C);
        if (TControl* Child = ReadControl(W, Tok, Depth + 1, Children)) Order.push_back(Child);
        continue;
      }
      const std::string Path = ReadPath(Tok);
      if (!C) {
        SkipValue();
        continue;
      }
      const auto Bound = std::find(std::begin(BoundNames), std::end(BoundNames), Path);
      if (Bound != std::end(BoundNames) && Cls->BoundsArranged()) {
        const bool Size = Bound - std::begin(BoundNames) >= 2;
        FPlan.Bounds[Step].Bounds[Bound - std::begin(BoundNames)] =
            ReadInt(Path, Size ? 0 : std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        continue;
      }
      const TPropertyInfo* P = Cls->FindProperty(Path);
      if (!P || !P->Arranged) Fail(Tok.Pos, "'" + Path + "' of " + Cls->Name() + " is not part of an arrangement");
      const TPos ValuePos = FLex.Peek().Pos;
      FPlan.Props.push_back({C, P, ReadValue(*P, Path), ValuePos});
    }
    if (!Order.empty()) FPlan.Stacks.emplace_back(static_cast<TWinControl*>(C), std::move(Order));
    return C;
  }

  // ReadControl's decisions for an entry of a snapshot, the control found by itself.
  TControl* PlanControl(const TArrangementSnapshot::TData& Snap, std::size_t Index, TWinControl* Parent) {
    const TArrangementSnapshot::TData::TEntry& E = Snap.Entries[Index];
    TControl* C = E.Alive.expired() ? nullptr : E.Control;
    // Found only under the root, as a name is.
    if (C) {
      const TControl* Up = C->Parent();
      while (Up && Up != &FRoot) Up = Up->Parent();
      if (!Up) C = nullptr;
    }
    const auto Skip = [&](std::string Reason) { FResult.Skipped.push_back({E.Name, E.ClassName, 0, 0, std::move(Reason)}); };
    const TClassInfo* Cls = C ? FRegistry.NearestClassOf(*C) : nullptr;
    if (!Parent) {
      Skip("its parent is left alone");
      C = nullptr;
    } else if (!C) {
      Skip("the form no longer has it");
    } else if (!Cls || Cls->Name() != E.ClassName) {
      Skip("it is a " + (Cls ? Cls->Name() : std::string("control of another class")) + " now");
      C = nullptr;
    } else if (C->Parent() != Parent) {
      if (const std::optional<std::string> Why = CannotMove(*C, *Cls, *Parent)) {
        Skip("it cannot move into " + Parent->Name() + ": " + *Why);
        C = nullptr;
      } else {
        FPlan.Moves.push_back({C, Parent, {0, 0}});
      }
    }
    if (C) {
      FPlan.Bounds.push_back({C, {}, E.Placed, E.ClassName, {0, 0}});
      if (E.Placed)
        for (int I = 0; I < 4; ++I) FPlan.Bounds.back().Bounds[I] = E.Bounds[I];
      for (const auto& [P, V] : E.Props) FPlan.Props.push_back({C, P, V, {0, 0}});
    }
    auto* W = AsWinControl(C);
    std::vector<TControl*> Order;
    for (std::size_t I : E.Children)
      if (TControl* Child = PlanControl(Snap, I, W)) Order.push_back(Child);
    if (!Order.empty()) FPlan.Stacks.emplace_back(W, std::move(Order));
    return C;
  }

  // ---- the changes, undone if a setter refuses ----

  struct TUndo {
    // Each moved control with the parent it left, and every touched parent's children
    // as they stood before the first move.
    std::vector<std::pair<TControl*, TWinControl*>> Moves;
    std::vector<std::pair<TWinControl*, std::vector<TControl*>>> MoveStacks;
    std::vector<std::pair<TControl*, TRect>> Bounds;
    std::vector<std::pair<TWinControl*, std::vector<TControl*>>> Stacks;
    std::vector<std::pair<const TPropStep*, TPropValue>> Props;
    std::optional<std::pair<int, int>> RootSize;
  };

  // Every setter is a call out: a control's own code may destroy it, another control or
  // the whole form. Each component the plan names is held by its alive token, and
  // nothing is touched once the root is gone or through a component that is.
  void KeepAlive(const TComponent* C) {
    if (C) FAlive.try_emplace(C, C->AliveToken());
  }
  bool Live(const TComponent* C) const {
    const auto It = FAlive.find(C);
    return It != FAlive.end() && !It->second.expired() && !RootGone();
  }
  bool RootGone() const { return FRootAlive.expired(); }
  template <class List>
  bool AllLive(const List& Controls) const {
    return std::all_of(Controls.begin(), Controls.end(), [this](const TControl* C) { return Live(C); });
  }

  void Apply() {
    TUndo Undo;
    FRootAlive = FRoot.AliveToken();
    for (const TMoveStep& M : FPlan.Moves) KeepAlive(M.Control), KeepAlive(M.Parent);
    for (const auto& [Parent, Named] : FPlan.Stacks) {
      KeepAlive(Parent);
      for (const TControl* C : Named) KeepAlive(C);
    }
    for (const TBoundsStep& S : FPlan.Bounds) {
      KeepAlive(S.Control);
      if (const TWinControl* P = S.Control->Parent()) FAreaBefore.try_emplace(P, P->ClientWidth(), P->ClientHeight());
    }
    for (const TPropStep& S : FPlan.Props) KeepAlive(S.Control);
    try {
      ApplyRootSize(Undo);
      for (const TMoveStep& M : FPlan.Moves)
        if (Live(M.Control) && Live(M.Parent)) Move(M, Undo);
      for (auto& [Parent, Named] : FPlan.Stacks)
        if (Live(Parent) && AllLive(Named)) Restack(*Parent, Named, Undo);
      for (const TBoundsStep& S : FPlan.Bounds)
        if (Live(S.Control)) Place(S, Undo);
      for (const TPropStep& S : FPlan.Props) {
        if (!Live(S.Control)) continue;
        Undo.Props.emplace_back(&S, S.Prop->Get(*S.Control));
        try {
          S.Prop->Set(*S.Control, S.Value);
        } catch (const std::exception& E) {
          Fail(S.Pos, "value refused by " + S.Control->Name() + "." + S.Prop->Name + ": " + E.what());
        }
      }
    } catch (...) {
      if (RootGone()) throw;
      for (auto It = Undo.Props.rbegin(); It != Undo.Props.rend(); ++It)
        if (Live(It->first->Control)) It->first->Prop->Set(*It->first->Control, It->second);
      for (auto It = Undo.Bounds.rbegin(); It != Undo.Bounds.rend(); ++It)
        if (Live(It->first)) It->first->SetBounds(It->second.Left, It->second.Top, It->second.Width(), It->second.Height());
      for (auto It = Undo.Stacks.rbegin(); It != Undo.Stacks.rend(); ++It)
        if (Live(It->first) && AllLive(It->second)) It->first->SetStackingOrder(It->second);
      for (auto It = Undo.Moves.rbegin(); It != Undo.Moves.rend(); ++It)
        if (Live(It->first) && (!It->second || Live(It->second))) It->first->SetParent(It->second);
      for (auto& [Parent, Order] : Undo.MoveStacks)
        if (Live(Parent) && AllLive(Order)) Parent->SetStackingOrder(Order);
      if (Undo.RootSize && !RootGone()) SetClientSize(Undo.RootSize->first, Undo.RootSize->second);
      throw;
    }
  }

  void SetClientSize(int W, int H) {
    if (auto* Form = dynamic_cast<TForm*>(&FRoot)) {
      Form->SetClientSize(W, H);
    } else {
      FRoot.SetBounds(FRoot.Left(), FRoot.Top(), FRoot.Width() + (W - FRoot.ClientWidth()),
                      FRoot.Height() + (H - FRoot.ClientHeight()));
    }
  }

  void ApplyRootSize(TUndo& Undo) {
    if (!FPlan.ClientWidth && !FPlan.ClientHeight) return;
    Undo.RootSize.emplace(FRoot.ClientWidth(), FRoot.ClientHeight());
    SetClientSize(FPlan.ClientWidth.value_or(FRoot.ClientWidth()), FPlan.ClientHeight.value_or(FRoot.ClientHeight()));
  }

  void KeepOrder(TWinControl* Parent, TUndo& Undo) {
    for (const auto& Kept : Undo.MoveStacks)
      if (Kept.first == Parent) return;
    std::vector<TControl*> Order;
    for (int I = 0; I < Parent->ControlCount(); ++I) {
      Order.push_back(Parent->Controls(I));
      KeepAlive(Order.back());
    }
    Undo.MoveStacks.emplace_back(Parent, std::move(Order));
  }

  void Move(const TMoveStep& M, TUndo& Undo) {
    TWinControl* From = M.Control->Parent();
    if (From == M.Parent) return;
    // Checked again: a move made before this one may have put the new parent inside
    // the control, and a control cannot hold its own ancestor.
    for (const TControl* P = M.Parent; P; P = P->Parent())
      if (P == M.Control)
        Fail(M.Pos, "'" + M.Control->Name() + "' cannot move into " + M.Parent->Name() + ", which lies inside it");
    KeepAlive(From);
    if (From) KeepOrder(From, Undo);
    KeepOrder(M.Parent, Undo);
    Undo.Moves.emplace_back(M.Control, From);
    M.Control->SetParent(M.Parent);
  }

  void Restack(TWinControl& Parent, const std::vector<TControl*>& Named, TUndo& Undo) {
    std::vector<TControl*> Now;
    Now.reserve(static_cast<std::size_t>(Parent.ControlCount()));
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      Now.push_back(Parent.Controls(I));
      KeepAlive(Now.back());
    }
    const std::unordered_set<const TControl*> IsNamed(Named.begin(), Named.end());
    std::vector<TControl*> Order;
    Order.reserve(Now.size());
    auto Next = Named.begin();
    for (TControl* C : Now) Order.push_back(IsNamed.contains(C) ? *Next++ : C);
    if (Order == Now) return;
    Undo.Stacks.emplace_back(&Parent, std::move(Now));
    Parent.SetStackingOrder(Order);
  }

  void Place(const TBoundsStep& S, TUndo& Undo) {
    if (!S.Placed) return;
    TControl& C = *S.Control;
    int L = S.Bounds[0].value_or(C.Left()), T = S.Bounds[1].value_or(C.Top());
    const int W = S.Bounds[2].value_or(C.Width()), H = S.Bounds[3].value_or(C.Height());
    if (const TWinControl* P = C.Parent()) {
      // The least move that puts the control inside; one larger than the area is
      // lined up with its left or top edge. The area is the larger of the parent's
      // client area before and after: a window made smaller before the arrangement
      // was saved still holds what lay beyond its edge, which must come back where
      // it was rather than piled along that edge. In 64 bits: a size left out of the
      // text is the control's own, which may be any int.
      const auto Fit = [](int Pos, int Size, int Before, int After) {
        const std::int64_t Area = std::max(Before, After);
        if (Size >= Area) return 0;
        return static_cast<int>(std::clamp<std::int64_t>(Pos, 0, Area - Size));
      };
      // A handler run by a setter may have moved the control to another parent since.
      const auto Found = FAreaBefore.find(P);
      const auto [BeforeW, BeforeH] =
          Found != FAreaBefore.end() ? Found->second : std::pair{P->ClientWidth(), P->ClientHeight()};
      const int FitL = Fit(L, W, BeforeW, P->ClientWidth()), FitT = Fit(T, H, BeforeH, P->ClientHeight());
      if (FitL != L || FitT != T)
        FResult.Moved.push_back({C.Name(), S.ClassName, S.Pos.Line, S.Pos.Column,
                                 "moved inside " + P->Name() + " to " + std::to_string(FitL) + ", " +
                                     std::to_string(FitT) + " from " + std::to_string(L) + ", " + std::to_string(T)});
      L = FitL;
      T = FitT;
    }
    if (L == C.Left() && T == C.Top() && W == C.Width() && H == C.Height()) return;
    Undo.Bounds.emplace_back(&C, C.BoundsRect());
    C.SetBounds(L, T, W, H);
  }

  TWinControl& FRoot;
  TLexer FLex;
  TClassRegistry& FRegistry = TClassRegistry::Instance();
  TPlan FPlan;
  TArrangementResult FResult;
  int FCount = 0;
  // Each parent's client size before anything changed.
  std::unordered_map<const TWinControl*, std::pair<int, int>> FAreaBefore;
  std::unordered_map<const TWinControl*, std::unordered_map<std::string_view, TControl*>> FChildren;
  std::unordered_map<std::string_view, TControl*> FEverywhere;
  bool FEverywhereBuilt = false;
  std::weak_ptr<void> FRootAlive;
  std::unordered_map<const TComponent*, std::weak_ptr<void>> FAlive;
};

}  // namespace

std::string SaveArrangement(const TWinControl& Root) { return TSaver().Run(Root); }

TArrangementResult ApplyArrangement(TWinControl& Root, std::string_view Text) {
  if (Text.size() > MaxArrangementTextBytes)
    throw ELayoutError(1, 1, "arrangement longer than " + std::to_string(MaxArrangementTextBytes) + " bytes");
  return TApplier(Root, Text).Run();
}

TArrangementSnapshot TArrangementSnapshot::Take(const TWinControl& Root) {
  auto Data = std::make_shared<TData>();
  TSaver(Data.get()).Run(Root);
  TArrangementSnapshot Snap;
  Snap.FData = std::move(Data);
  return Snap;
}

TArrangementResult TArrangementSnapshot::Apply(TWinControl& Root) const {
  if (!FData || FData->Root != &Root) throw Exception("the arrangement was taken from another control");
  // Held here: a setter may destroy whoever holds this snapshot.
  const std::shared_ptr<const TData> Data = FData;
  return TApplier(Root, {}).Run(*Data);
}

std::string ArrangementPath(std::string_view FormName) {
  const std::string Config = XdgFolder("XDG_CONFIG_HOME", "/.config");
  if (Config.empty()) return Config;
  return Config + "/runtime-layout/" + std::string(FormName) + ".layout";
}

}  // namespace tk
