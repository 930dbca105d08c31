/*
 * Writes a form as layout text through TWriter, built once per WriteLayout call. Run records each
 * owned component's creation index, then Collect decides which components the text will hold. Then
 * it writes the form and, recursively, each component: properties first, then children in creation
 * order. WriteProperties writes each value only when a fresh default instance, updated as it goes,
 * would not already give it. WriteEntries folds runs of dotted names with a shared prefix into one
 * block. The reader's limits on depth, count and total size are checked as the text grows,
 * throwing Exception that names the component.
 */
#include "toolkit/layout/LayoutWriter.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "toolkit/layout/ClassRegistry.h"
#include "toolkit/layout/LayoutError.h"
#include "toolkit/layout/LayoutText.h"

namespace tk {

namespace {

using layout::AppendValue;
using layout::IsIdentifier;

// Holds the output and all bookkeeping for one description; Run moves FOut out at its end.
class TWriter {
 public:
  explicit TWriter(const TForm& ARoot) : FRoot(ARoot), FRegistry(TClassRegistry::Instance()) {}

  std::string Run(std::string_view ClassName) {
    // The index is the component's place in the form's list; it orders siblings, and only
    // components listed here count as the form's.
    for (int I = 0; I < FRoot.ComponentCount(); ++I) FCreation.emplace(FRoot.Components(I), I);
    const TClassInfo* Cls = FRegistry.NearestClassOf(FRoot);
    if (!Cls) throw Exception("the form's class is not registered");
    // A given ClassName replaces the registered name but must still be an identifier.
    const std::string Class = ClassName.empty() ? Cls->Name() : std::string(ClassName);
    if (!IsIdentifier(Class)) throw Exception("'" + Class + "' is not a class name a description can hold");
    CheckName(FRoot);
    // Collect runs before anything is written, so references to components that come later in the
    // text can still be checked.
    Collect(FRoot, *Cls);
    FOut += Class + " " + FRoot.Name() + " {\n";
    // The reader applies the form's properties to a form as its constructor left it.
    TForm Blank(nullptr);
    // The baseline form is in the loading state, as the fresh components are, so comparisons see
    // what reading would see.
    Blank.SetLoading(true);
    WriteProperties(FRoot, *Cls, Blank, 1);
    for (const TComponent* C : Children(FRoot, *Cls, true)) WriteComponent(*C, 1);
    FOut += "}\n";
    // The form's size check comes after its closing brace; each component is checked after its
    // own.
    CheckLength(FRoot);
    return std::move(FOut);
  }

 private:
  // A property to write with its value already spelled, kept until WriteEntries groups neighbours.
  struct TEntry {
    const TPropertyInfo* Prop;
    std::string Value;
  };

  static void CheckName(const TComponent& C) {
    if (!IsIdentifier(C.Name()))
      throw Exception("component '" + C.Name() + "' has no name a description can hold");
  }

  // The components the text will hold, so that references can be checked before they
  // are written: the form's, reached from the form through the containers.
  void Collect(const TComponent& C, const TClassInfo& Cls) {
    std::vector<TComponent*> Kids;
    Cls.ListChildren(C, Kids);
    for (TComponent* K : Kids) {
      // Skips components the form does not own and any already visited, which also ends cycles
      // through containers.
      if (!FCreation.contains(K) || !FIncluded.insert(K).second) continue;
      // A child with no registered class is kept in FIncluded, but its own children are not
      // walked.
      if (const TClassInfo* KCls = FRegistry.NearestClassOf(*K)) Collect(*K, *KCls);
    }
    // Only the form's own call goes on to gather loose components.
    if (&C != &FRoot) return;
    // Components that sit in no container go straight into the form; controls always
    // sit in one, and one outside the form's tree cannot be written.
    for (const auto& [K, Index] : FCreation)
      if (!FIncluded.contains(K) && !dynamic_cast<const TControl*>(K)) {
        FIncluded.insert(K);
        // FLoose follows hash-map order; Children sorts by creation index, so the text does not
        // depend on it.
        FLoose.push_back(K);
      }
  }

  // Container children in FIncluded, plus the loose ones for the form, sorted by creation index.
  // FCreation.at cannot throw here, because FIncluded only holds components listed in FCreation.
  std::vector<const TComponent*> Children(const TComponent& C, const TClassInfo& Cls, bool IsRoot) {
    std::vector<TComponent*> Kids;
    Cls.ListChildren(C, Kids);
    std::vector<const TComponent*> Out;
    for (TComponent* K : Kids)
      if (FIncluded.contains(K)) Out.push_back(K);
    if (IsRoot) Out.insert(Out.end(), FLoose.begin(), FLoose.end());
    std::sort(Out.begin(), Out.end(), [&](const TComponent* A, const TComponent* B) {
      return FCreation.at(A) < FCreation.at(B);
    });
    // After sorting, a component reached twice sits next to itself, since both copies have one
    // index, so unique drops the repeat.
    Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
    return Out;
  }

  // Two spaces per level: depth 2 gives four.
  void Indent(int Depth) { FOut.append(static_cast<std::size_t>(2 * Depth), ' '); }

  void WriteComponent(const TComponent& C, int Depth) {
    // A component reached through two containers is written only at its first place.
    if (!FWritten.insert(&C).second) return;
    CheckName(C);
    // The reader's limits, so that nothing is written that it would refuse.
    if (Depth >= MaxLayoutDepth)
      throw Exception("component " + C.Name() + " is nested deeper than the " + std::to_string(MaxLayoutDepth) +
                      " levels a description holds");
    // FCount leaves out the form; the MaxLayoutComponents-th component passes and the next throws.
    if (++FCount > MaxLayoutComponents)
      throw Exception("component " + C.Name() + " is one more than the " + std::to_string(MaxLayoutComponents) +
                      " components a description holds");
    // Looks up the exact dynamic type, unlike NearestClassOf for the form, so a subclass that is
    // not registered itself is refused.
    const TClassInfo* Cls = FRegistry.FindByType(typeid(C));
    if (!Cls || !Cls->CanCreate())
      throw Exception("component " + C.Name() + " is not of a class a description can create");
    Indent(Depth);
    FOut += Cls->Name() + " " + C.Name() + " {\n";
    // A default instance of the class, owned here, is the baseline WriteProperties compares
    // against and updates.
    std::unique_ptr<TComponent> Fresh(Cls->Create(nullptr));
    Fresh->SetLoading(true);
    // The reader places a control before it applies its properties: what the control
    // takes from its parent then (font, colour) is no news either.
    const auto* Control = dynamic_cast<const TControl*>(&C);
    auto* FreshControl = dynamic_cast<TControl*>(Fresh.get());
    if (Control && FreshControl && Control->Parent()) {
      if (!FStandIn) FStandIn = std::make_unique<TCustomControl>(nullptr);
      FStandIn->Font().Assign(Control->Parent()->Font());
      FStandIn->SetColor(Control->Parent()->Color());
      FreshControl->SetParent(FStandIn.get());
    }
    WriteProperties(C, *Cls, *Fresh, Depth + 1);
    for (const TComponent* K : Children(C, *Cls, false)) WriteComponent(*K, Depth + 1);
    if (FreshControl) FreshControl->SetParent(nullptr);
    Indent(Depth);
    FOut += "}\n";
    CheckLength(C);
  }

  void CheckLength(const TComponent& C) const {
    if (FOut.size() > MaxLayoutTextBytes)
      throw Exception("the description passes the " + std::to_string(MaxLayoutTextBytes) + " bytes it may hold at component " +
                      C.Name());
  }

  // Caches each class's WriteOrder on first use, so it is computed once per class per description.
  const std::vector<const TPropertyInfo*>& OrderOf(const TClassInfo& Cls) {
    auto It = FOrders.find(&Cls);
    if (It == FOrders.end()) It = FOrders.emplace(&Cls, Cls.WriteOrder()).first;
    return It->second;
  }

  // Set events and references are always written and never compared with Fresh. Other values go
  // through Differs in write order, so each is compared with Fresh as the earlier properties left
  // it.
  void WriteProperties(const TComponent& C, const TClassInfo& Cls, TComponent& Fresh, int Depth) {
    std::vector<TEntry> Entries;
    for (const TPropertyInfo* P : OrderOf(Cls)) {
      const TPropValue V = P->Get(C);
      if (P->Kind == TValueKind::Event) {
        const std::string& Handler = std::get<THandlerRef>(V).Name;
        if (Handler.empty()) continue;
        // An empty handler is skipped above; a named one must be one the form offers.
        if (!FRoot.FindHandler(Handler))
          throw Exception(C.Name() + "." + P->Name + " is bound to '" + Handler + "', which the form does not offer");
      } else if (P->Kind == TValueKind::Reference) {
        const TComponent* Target = std::get<TComponent*>(V);
        if (!Target) continue;
        // The target must be among the components Collect chose.
        if (!FIncluded.contains(Target))
          throw Exception(C.Name() + "." + P->Name + " refers to '" + Target->Name() + "', which is not part of the form");
      } else if (!Differs(*P, V, Fresh)) {
        continue;
      }
      TEntry E{P, {}};
      try {
        AppendValue(E.Value, *P, V);
      } catch (const Exception& Ex) {
        // The value's error is rethrown with the component's name in front.
        throw Exception(C.Name() + ": " + Ex.what());
      }
      Entries.push_back(std::move(E));
    }
    WriteEntries(C, Entries, Depth);
  }

  // Whether the reader would miss V if it were left out; if so, the fresh instance
  // takes it, as the reader's would.
  static bool Differs(const TPropertyInfo& P, const TPropValue& V, TComponent& Fresh) {
    // A getter or setter that needs a form subclass throws bad_cast on the plain baseline form;
    // such a property is then always written.
    try {
      if (SamePropValue(P.Get(Fresh), V)) return false;
      // Applied only when it differs, so Fresh keeps what the reader would have after this
      // property.
      P.Set(Fresh, V);
    } catch (const std::bad_cast&) {
      // A property of a form class below TForm: the plain form lacks it.
    }
    return true;
  }

  // Font.Name, Font.Height and then Color give a "Font {" block holding Name and Height, followed
  // by "Color = ...". A lone Font.Name stays flat as "Font.Name = ...". The prefix includes the
  // dot, so "FontX.A" never joins "Font.B".
  void WriteEntries(const TComponent& C, const std::vector<TEntry>& Entries, int Depth) {
    for (std::size_t I = 0; I < Entries.size();) {
      const std::string& Name = Entries[I].Prop->Name;
      const std::size_t Dot = Name.find('.');
      std::size_t End = I + 1;
      if (Dot != std::string::npos) {
        const std::string_view Group(Name.data(), Dot + 1);
        while (End < Entries.size() && Entries[End].Prop->Name.starts_with(Group)) ++End;
      }
      if (End - I >= 2) {
        // A group adds one nesting level, so it is checked against the depth limit too.
        if (Depth >= MaxLayoutDepth)
          throw Exception("component " + C.Name() + ": its group " + Name.substr(0, Dot) + " is nested deeper than the " +
                          std::to_string(MaxLayoutDepth) + " levels a description holds");
        Indent(Depth);
        FOut.append(Name, 0, Dot);
        FOut += " {\n";
        for (std::size_t J = I; J < End; ++J) {
          Indent(Depth + 1);
          // Inside the block only the part after the dot is written.
          FOut.append(Entries[J].Prop->Name, Dot + 1);
          FOut += " = ";
          FOut += Entries[J].Value;
          FOut += '\n';
        }
        Indent(Depth);
        FOut += "}\n";
      } else {
        Indent(Depth);
        FOut += Name;
        FOut += " = ";
        FOut += Entries[I].Value;
        FOut += '\n';
      }
      I = End;
    }
  }

  const TForm& FRoot;
  TClassRegistry& FRegistry;
  std::string FOut;
  std::unordered_map<const TComponent*, int> FCreation;
  std::unordered_set<const TComponent*> FIncluded;
  std::vector<const TComponent*> FLoose;
  std::unordered_set<const TComponent*> FWritten;
  std::unordered_map<const TClassInfo*, std::vector<const TPropertyInfo*>> FOrders;
  std::unique_ptr<TCustomControl> FStandIn;
  int FCount = 0;
};

}  // namespace

// Each call builds its own writer, so nothing carries over between descriptions.
std::string WriteLayout(const TForm& Root, std::string_view ClassName) { return TWriter(Root).Run(ClassName); }

}  // namespace tk
