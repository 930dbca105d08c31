// Sections: values, reader.

#include "toolkit/layout/LayoutReader.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include "toolkit/gfx/Font.h"
#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/layout/LayoutLexer.h"
#include "toolkit/window/Forms.h"

namespace tk {

ELayoutError::ELayoutError(int ALine, int AColumn, const std::string& AReason)
    : Exception("line " + std::to_string(ALine) + ", column " + std::to_string(AColumn) + ": " + AReason),
      FLine(ALine),
      FColumn(AColumn),
      FReason(AReason) {}

// Prefixes a path in the form "P:3:7: reason", rebuilt from the original's parts rather than from
// its "line, column" wording.
ELayoutError::ELayoutError(const std::string& APath, const ELayoutError& AtLine)
    : Exception(APath + ":" + std::to_string(AtLine.FLine) + ":" + std::to_string(AtLine.FColumn) + ": " + AtLine.FReason),
      FLine(AtLine.FLine),
      FColumn(AtLine.FColumn),
      FReason(AtLine.FReason),
      FPath(APath) {}

namespace {

using namespace layout;

// ---- values -------------------------------------------------------------------------

// A value as written, before the property's kind gives it a meaning.
struct TWritten {
  TToken Scalar;  // kind End when the value is a list
  bool IsList = false;
  std::vector<TToken> Items;
  TPos Pos;
};

// Names only the scalar kinds, since only list items, which are restricted to those kinds, are
// described with it.
std::string KindName(TTok K) {
  switch (K) {
    case TTok::Integer: return "an integer";
    case TTok::Real: return "a number";
    case TTok::String: return "a string";
    case TTok::Ident: return "a name";
    default: return "a value";
  }
}

// Joins names in the order Symbols holds them and stops after twelve with ", ...", so fifteen
// constants show twelve names. No symbols give an empty string.
std::string SymbolList(const TSymbols& Symbols) {
  std::string S;
  std::size_t Shown = 0;
  for (const auto& [Name, Value] : Symbols) {
    if (Shown == 12) return S + ", ...";
    if (Shown++) S += ", ";
    S += Name;
  }
  return S;
}

// Linear and case-sensitive; if a name appears twice, the first entry wins.
std::optional<std::int64_t> LookUp(const TSymbols& Symbols, const std::string& Name) {
  for (const auto& [Id, Value] : Symbols)
    if (Id == Name) return Value;
  // Absent here, the integer branch fails with "unknown constant" and lists the constants, while
  // the enum and set branches fail with "expected one of", listing them the same way.
  return std::nullopt;
}

// ---- reader -------------------------------------------------------------------------

class TReader {
 public:
  TReader(TForm& ARoot, std::string_view AText, const TLayoutBinding& ABinding)
      : FRoot(ARoot), FLex(AText), FBinding(ABinding), FRegistry(TClassRegistry::Instance()) {}

  // The form and every created component stay in loading state until the whole description is
  // applied, references included. On success the components leave that state in creation order and
  // the form leaves it last. An exception of any type undoes the build and is rethrown unchanged.
  void Run() {
    const std::string OldName = FRoot.Name();
    FRoot.SetLoading(true);
    try {
      // The form's existing named components can be referenced and block duplicate names. They are
      // not in FCreated, so a rollback never deletes them.
      for (int I = 0; I < FRoot.ComponentCount(); ++I) {
        TComponent* C = FRoot.Components(I);
        if (!C->Name().empty()) FNames.emplace(C->Name(), C);
      }
      ReadRoot();
    } catch (...) {
      Rollback(OldName);
      throw;
    }
    for (TComponent* C : FCreated) C->SetLoading(false);
    FRoot.SetLoading(false);
  }

 private:
  void Rollback(const std::string& OldName) {
    // Members are reset before the deletions so none is left pointing at a destroyed component.
    for (const TLayoutMember& M : FBinding.Members) M.Assign(nullptr);
    // Children were created after their parents, so reverse order takes each one
    // out before the control that holds it.
    while (!FCreated.empty()) {
      TComponent* C = FCreated.back();
      FCreated.pop_back();
      delete C;
    }
    FRoot.SetName(OldName);
    FRoot.SetLoading(false);
  }

  TToken Expect(TTok Kind, const std::string& What) {
    // Peeks first so a mismatch is reported at the unexpected token without consuming it.
    if (FLex.Peek().Kind != Kind) Fail(FLex.Peek().Pos, "expected " + What);
    return FLex.Next();
  }

  void ReadRoot() {
    const TToken ClassTok = Expect(TTok::Ident, "the form's class name");
    const TToken NameTok = Expect(TTok::Ident, "the form's name after its class name");
    Expect(TTok::LBrace, "'{' after the form's name");
    const TClassInfo* Cls = nullptr;
    // When the header uses the binding's own class name, that class need not be registered.
    // Failing a registered match, the nearest registered class of the form supplies the
    // properties, and the check at the end fails only if there is none. Any other name must be
    // registered, and the form must be an instance of it.
    if (!FBinding.ClassName.empty() && ClassTok.Text == FBinding.ClassName) {
      Cls = FRegistry.Find(ClassTok.Text);
      if (!Cls || !Cls->IsInstance(&FRoot)) Cls = FRegistry.NearestClassOf(FRoot);
    } else {
      Cls = FRegistry.Find(ClassTok.Text);
      const std::string Wanted =
          FBinding.ClassName.empty() ? "a form class" : "the form's class '" + FBinding.ClassName + "'";
      if (!Cls) Fail(ClassTok.Pos, "unknown class '" + ClassTok.Text + "' (expected " + Wanted + ")");
      if (!Cls->IsInstance(&FRoot)) Fail(ClassTok.Pos, "expected " + Wanted + ", found '" + ClassTok.Text + "'");
    }
    if (!Cls) Fail(ClassTok.Pos, "the form's class is not registered");
    FRoot.SetName(NameTok.Text);
    ReadBody(FRoot, *Cls, 1);
    const TToken& After = FLex.Peek();
    if (After.Kind != TTok::End) Fail(After.Pos, "expected the end of the description after the form's closing '}'");
    // Each fixup becomes a synthetic identifier at the original value's position and goes through
    // Convert like any written value. Name lookup and the class check therefore happen only once
    // every component exists. Fixups are applied in the order written.
    for (const TFixup& F : FFixups) {
      TWritten W;
      W.Pos = F.Pos;
      W.Scalar.Kind = TTok::Ident;
      W.Scalar.Text = F.Target;
      const TPropValue Checked = Convert(*F.Prop, W);
      Guarded(F.Pos, [&] { return "value refused by " + F.Prop->Name; }, [&] { F.Prop->Set(*F.Obj, Checked); });
    }
    // Checked last, so a missing member is reported at the end of the description.
    for (const TLayoutMember& M : FBinding.Members)
      if (!FBound.contains(M.Name))
        Fail(After.Pos, "expected a component named '" + M.Name + "' for the form's member of that name");
  }

  // Members of a component up to and including its closing brace.
  void ReadBody(TComponent& Obj, const TClassInfo& Cls, int Depth) {
    for (;;) {
      TToken Tok = FLex.Next();
      if (Tok.Kind == TTok::RBrace) return;
      if (Tok.Kind == TTok::End) Fail(Tok.Pos, "expected '}' before the end of the description");
      if (Tok.Kind != TTok::Ident) Fail(Tok.Pos, "expected a property name, a component or '}'");
      // Two identifiers in a row (class, then name) start a child component; a single identifier
      // starts a property path or a group.
      if (FLex.Peek().Kind == TTok::Ident) {
        ReadComponent(Obj, Cls, Tok, Depth);
      } else {
        ReadSetting(Obj, Cls, std::move(Tok), "", Depth);
      }
    }
  }

  // A property (path "=" value) or a group (path "{" settings "}"), First read already.
  void ReadSetting(TComponent& Obj, const TClassInfo& Cls, TToken First, const std::string& Prefix, int Depth) {
    const TPos Pos = First.Pos;
    // Inside a group the prefix carries the group's path and a dot: in Font { Name = ... } the
    // property looked up is Font.Name.
    std::string Path = Prefix.empty() ? std::move(First.Text) : Prefix + First.Text;
    while (FLex.Peek().Kind == TTok::Dot) {
      FLex.Next();
      Path += '.';
      Path += Expect(TTok::Ident, "a name after '.'").Text;
      if (Path.size() > 4 * MaxLayoutIdentifierLength) Fail(Pos, "property path too long");
    }
    // Tok refers to the lexer's look-ahead token, which the next FLex.Next() moves from, so it is
    // read only before the calls to Next below.
    const TToken& Tok = FLex.Peek();
    if (Tok.Kind == TTok::LBrace) {
      FLex.Next();
      // Each nested group counts as one more level, against the same limit as nested components.
      if (Depth >= MaxLayoutDepth) Fail(Pos, "nesting deeper than " + std::to_string(MaxLayoutDepth) + " levels");
      if (!Cls.HasPropertyGroup(Path))
        Fail(Pos, "unknown property group '" + Path + "' of " + Cls.Name());
      for (;;) {
        TToken Inner = FLex.Next();
        // A group closes at its own '}' with no '=' and returns to the body that holds it.
        if (Inner.Kind == TTok::RBrace) return;
        if (Inner.Kind != TTok::Ident) Fail(Inner.Pos, "expected a property name or '}' in group '" + Path + "'");
        ReadSetting(Obj, Cls, std::move(Inner), Path + ".", Depth + 1);
      }
    }
    if (Tok.Kind != TTok::Equals) Fail(Tok.Pos, "expected '=' after property name");
    const TPropertyInfo* Prop = Cls.FindProperty(Path);
    if (!Prop) Fail(Pos, "unknown property '" + Path + "' of " + Cls.Name());
    FLex.Next();
    const TWritten Value = ReadValue();
    if (Prop->Kind == TValueKind::Reference) {
      // Resolved once every component exists, so that a component may name one
      // written after it (a control and the popup menu that comes at the end).
      if (Value.IsList || Value.Scalar.Kind != TTok::Ident) Fail(Value.Pos, "expected a component name for " + Path);
      FFixups.push_back({&Obj, Prop, Value.Scalar.Text, Value.Pos});
      return;
    }
    const TPropValue Checked = Convert(*Prop, Value);
    Guarded(Value.Pos, [&] { return "value refused by " + Path; }, [&] { Prop->Set(Obj, Checked); });
  }

  // Runs a setter or constructor of the toolkit, turning the exception it raises for a
  // value it refuses into a layout error at the place of that value. A font that fails
  // while the value is measured is no fault of the value: it goes on as the font's.
  // What names the step for the message, made only when there is one to make: every
  // value read runs through here, and building its message each time was a tenth of
  // reading the demo's form in the browser.
  template <class W, class F>
  static void Guarded(TPos Pos, W&& What, F&& Action) {
    // The two rethrown types are caught first, so they pass unchanged even if they also derive
    // from a standard base below. Exceptions of any other type pass through untouched, and Run's
    // rollback still applies to them.
    try {
      Action();
    } catch (const ELayoutError&) {
      throw;
    } catch (const EFontError&) {
      throw;
    } catch (const std::logic_error& E) {
      Fail(Pos, What() + ": " + E.what());
    } catch (const std::runtime_error& E) {
      Fail(Pos, What() + ": " + E.what());
    }
  }

  TWritten ReadValue() {
    TWritten W;
    TToken Tok = FLex.Next();
    W.Pos = Tok.Pos;
    switch (Tok.Kind) {
      case TTok::Integer:
      case TTok::Real:
      case TTok::String:
      case TTok::Ident:
        W.Scalar = std::move(Tok);
        return W;
      case TTok::LBracket:
        break;
      default:
        Fail(Tok.Pos, "expected a value after '='");
    }
    W.IsList = true;
    // Accepts an empty list and one trailing comma: [1, 2,] reads 1, then 2 and ',', then finds
    // ']' as the next item and returns two items. A comma with no item before it, as in [,],
    // fails.
    for (;;) {
      TToken Item = FLex.Next();
      if (Item.Kind == TTok::RBracket) return W;
      if (Item.Kind != TTok::Integer && Item.Kind != TTok::Real && Item.Kind != TTok::String && Item.Kind != TTok::Ident)
        Fail(Item.Pos, "expected a list item or ']'");
      if (W.Items.size() >= MaxLayoutListItems)
        Fail(Item.Pos, "list longer than " + std::to_string(MaxLayoutListItems) + " items");
      W.Items.push_back(std::move(Item));
      const TToken Sep = FLex.Next();
      if (Sep.Kind == TTok::RBracket) return W;
      if (Sep.Kind != TTok::Comma) Fail(Sep.Pos, "expected ',' or ']' in a list");
    }
  }

  TPropValue Convert(const TPropertyInfo& P, const TWritten& W) {
    const std::string& Name = P.Name;
    const TToken& S = W.Scalar;
    switch (P.Kind) {
      case TValueKind::Integer: {
        std::int64_t V = 0;
        // An identifier is accepted only when the property has named constants. The range test
        // below applies to a constant's value as well as to a literal.
        if (!W.IsList && S.Kind == TTok::Integer) {
          V = S.Int;
        } else if (!W.IsList && S.Kind == TTok::Ident && !P.Symbols.empty()) {
          const auto Found = LookUp(P.Symbols, S.Text);
          if (!Found) Fail(W.Pos, "unknown constant '" + S.Text + "' for " + Name + " (expected an integer or one of " + SymbolList(P.Symbols) + ")");
          V = *Found;
        } else {
          Fail(W.Pos, "expected an integer for " + Name);
        }
        // For example, 300 with Min 0 and Max 255 reports "value 300 out of range for ...
        // (expected 0 to 255)".
        if (V < P.Min || V > P.Max)
          Fail(W.Pos, "value " + std::to_string(V) + " out of range for " + Name + " (expected " + std::to_string(P.Min) +
                          " to " + std::to_string(P.Max) + ")");
        return TPropValue(std::in_place_type<std::int64_t>, V);
      }
      case TValueKind::Real:
        if (!W.IsList && S.Kind == TTok::Real) return TPropValue(std::in_place_type<double>, S.Real);
        // An integer is widened to double, so 2 and 2.0 give the same value.
        if (!W.IsList && S.Kind == TTok::Integer) return TPropValue(std::in_place_type<double>, static_cast<double>(S.Int));
        Fail(W.Pos, "expected a number for " + Name);
      case TValueKind::Boolean:
        if (!W.IsList && S.Kind == TTok::Ident && (S.Text == "true" || S.Text == "false")) return TPropValue(std::in_place_type<bool>, S.Text == "true");
        Fail(W.Pos, "expected true or false for " + Name);
      case TValueKind::String:
        if (!W.IsList && S.Kind == TTok::String) return TPropValue(std::in_place_type<std::string>, S.Text);
        Fail(W.Pos, "expected a string for " + Name);
      case TValueKind::Enum: {
        if (!W.IsList && S.Kind == TTok::Ident)
          if (const auto Found = LookUp(P.Symbols, S.Text)) return TPropValue(std::in_place_type<std::int64_t>, *Found);
        Fail(W.Pos, "expected one of " + SymbolList(P.Symbols) + " for " + Name);
      }
      case TValueKind::Set: {
        if (!W.IsList) Fail(W.Pos, "expected a set like [" + (P.Symbols.empty() ? "" : P.Symbols.front().first) + "] for " + Name);
        // The members' values are ORed together: if A is 1 and B is 4, [A, B] gives 5. An empty
        // set gives 0, and a repeated name changes nothing.
        std::int64_t Bits = 0;
        for (const TToken& Item : W.Items) {
          const auto Found = Item.Kind == TTok::Ident ? LookUp(P.Symbols, Item.Text) : std::nullopt;
          if (!Found) Fail(Item.Pos, "expected one of " + SymbolList(P.Symbols) + " in the set for " + Name);
          Bits |= *Found;
        }
        return TPropValue(std::in_place_type<std::int64_t>, Bits);
      }
      case TValueKind::Strings: {
        if (!W.IsList) Fail(W.Pos, "expected a list of strings like [\"text\"] for " + Name);
        std::vector<std::string> Lines;
        Lines.reserve(W.Items.size());
        for (const TToken& Item : W.Items) {
          if (Item.Kind != TTok::String) Fail(Item.Pos, "expected a string in the list for " + Name + ", found " + KindName(Item.Kind));
          Lines.push_back(Item.Text);
        }
        return TPropValue(std::in_place_type<std::vector<std::string>>, std::move(Lines));
      }
      case TValueKind::Reals: {
        if (!W.IsList) Fail(W.Pos, "expected a list of numbers like [1, 2.5] for " + Name);
        std::vector<double> Numbers;
        Numbers.reserve(W.Items.size());
        for (const TToken& Item : W.Items) {
          if (Item.Kind == TTok::Real) Numbers.push_back(Item.Real);
          else if (Item.Kind == TTok::Integer) Numbers.push_back(static_cast<double>(Item.Int));
          else Fail(Item.Pos, "expected a number in the list for " + Name + ", found " + KindName(Item.Kind));
        }
        return TPropValue(std::in_place_type<std::vector<double>>, std::move(Numbers));
      }
      case TValueKind::Event: {
        if (W.IsList || S.Kind != TTok::Ident) Fail(W.Pos, "expected a handler name for " + Name);
        // Handlers are looked up by name on the root form only. The variant alternative the
        // handler holds must match the one the property expects.
        const THandler* H = FRoot.FindHandler(S.Text);
        if (!H) Fail(W.Pos, "unknown handler '" + S.Text + "' for " + Name + " (the form has no handler of that name)");
        if (H->index() != P.HandlerIndex)
          Fail(W.Pos, "handler '" + S.Text + "' does not fit " + Name + ": expected " + HandlerKindName(P.HandlerIndex) +
                          ", found " + HandlerKindName(H->index()));
        return TPropValue(std::in_place_type<THandlerRef>, THandlerRef{S.Text, H});
      }
      case TValueKind::Reference: {
        if (W.IsList || S.Kind != TTok::Ident) Fail(W.Pos, "expected a component name for " + Name);
        // Reached only from the fixups, because ReadSetting defers reference properties. By then
        // FNames holds the form's existing named components and every created one.
        const auto Found = FNames.find(S.Text);
        if (Found == FNames.end()) Fail(W.Pos, "unknown component '" + S.Text + "' for " + Name);
        TComponent* C = Found->second;
        if (!P.AcceptsReference(C)) {
          const TClassInfo* Actual = FRegistry.NearestClassOf(*C);
          Fail(W.Pos, "expected a " + FRegistry.NameOf(*P.ReferenceType) + " for " + Name + ", '" + S.Text + "' is a " +
                          (Actual ? Actual->Name() : std::string("component of another class")));
        }
        return TPropValue(std::in_place_type<TComponent*>, C);
      }
    }
    Fail(W.Pos, "property " + Name + " has an unknown kind");
  }

  void ReadComponent(TComponent& Parent, const TClassInfo& ParentCls, const TToken& ClassTok, int Depth) {
    const TToken NameTok = FLex.Next();  // an identifier: the caller peeked it
    Expect(TTok::LBrace, "'{' after the component name");
    // The checks that need no construction come before Create, so a rejected component is never
    // built. The component limit counts everything created so far, at any depth.
    if (Depth >= MaxLayoutDepth)
      Fail(ClassTok.Pos, "components nested deeper than " + std::to_string(MaxLayoutDepth) + " levels");
    if (FCreated.size() >= static_cast<std::size_t>(MaxLayoutComponents))
      Fail(ClassTok.Pos, "more than " + std::to_string(MaxLayoutComponents) + " components");
    const TClassInfo* Cls = FRegistry.Find(ClassTok.Text);
    if (!Cls) Fail(ClassTok.Pos, "unknown class '" + ClassTok.Text + "'");
    if (!Cls->CanCreate()) Fail(ClassTok.Pos, "class '" + ClassTok.Text + "' cannot be created in a description");
    // A child may not reuse the form's name or any name already taken, including those of the
    // form's existing components.
    if (NameTok.Text == FRoot.Name() || FNames.contains(NameTok.Text))
      Fail(NameTok.Pos, "duplicate component name '" + NameTok.Text + "'");

    // Staged before anything else can fail, so the rollback finds it.
    FCreated.reserve(FCreated.size() + 1);
    TComponent* C = nullptr;
    // The form is the owner of every component, whatever its parent. If Create throws, C is never
    // recorded in FCreated.
    Guarded(ClassTok.Pos, [&] { return "cannot create " + ClassTok.Text; }, [&] { C = Cls->Create(&FRoot); });
    FCreated.push_back(C);
    // Registered before the body is read, so later references and the duplicate checks for its
    // children see it.
    FNames.emplace(NameTok.Text, C);
    // Loading is set before the name and properties, and Run clears it only after the whole
    // description succeeds.
    C->SetLoading(true);
    C->SetName(NameTok.Text);
    BindMember(*C, NameTok);

    bool Taken = false;
    Guarded(ClassTok.Pos, [&] { return "cannot place " + NameTok.Text + " in " + Parent.Name(); },
            [&] { Taken = ParentCls.AddChild(Parent, *C); });
    if (!Taken) {
      // Non-visual components sit on the form itself without a parent.
      const bool Loose = &Parent == &FRoot && !dynamic_cast<TControl*>(C);
      if (!Loose) Fail(ClassTok.Pos, "a " + ParentCls.Name() + " cannot hold a " + Cls->Name());
    }
    ReadBody(*C, *Cls, Depth + 1);
  }

  // Every member whose name matches is assigned, so two members may share one component. A class
  // mismatch fails at the component's name, and FBound records each name for the final check in
  // ReadRoot.
  void BindMember(TComponent& C, const TToken& NameTok) {
    for (const TLayoutMember& M : FBinding.Members) {
      if (M.Name != C.Name()) continue;
      if (!M.Assign(&C))
        Fail(NameTok.Pos, "expected a " + FRegistry.NameOf(*M.Type) + " for the form's member '" + M.Name + "'");
      FBound.insert(M.Name);
    }
  }

  TForm& FRoot;
  TLexer FLex;
  const TLayoutBinding& FBinding;
  TClassRegistry& FRegistry;
  // Kept in creation order, parents before their children; Rollback deletes from the back.
  std::vector<TComponent*> FCreated;
  std::set<std::string> FBound;
  // Every component the description may name: the form's own, then each one created.
  std::unordered_map<std::string, TComponent*> FNames;
  // A reference property waiting for its target: the object and property to set, plus the written
  // name and its position for errors.
  struct TFixup {
    TComponent* Obj;
    const TPropertyInfo* Prop;
    std::string Target;
    TPos Pos;
  };
  std::vector<TFixup> FFixups;
};

}  // namespace

void ReadLayout(TForm& Root, std::string_view Text, const TLayoutBinding& Binding) {
  if (Text.size() > MaxLayoutTextBytes)
    throw ELayoutError(1, 1, "description longer than " + std::to_string(MaxLayoutTextBytes) + " bytes");
  TReader(Root, Text, Binding).Run();
}

}  // namespace tk
