// The class registry behind the layout reader: class names mapped to factories and to
// typed property tables (name -> value kind + setter), inherited along the class chain.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/core/Component.h"
#include "toolkit/window/Forms.h"

namespace tk {

// What a property accepts in a description. The reader checks the written value
// against it before the setter runs, so setters only ever see well-typed values.
enum class TValueKind : std::uint8_t {
  Integer,    // whole number in [Min, Max]; the property's Symbols may name constants
  Real,       // number, whole or not
  Boolean,    // true / false
  String,     // "text"
  Enum,       // one identifier of Symbols
  Set,        // [a, b, ...] of Symbols, combined bitwise
  Strings,    // ["a", "b", ...]
  Reals,      // [1, 2.5, ...]
  Event,      // handler name, found with TForm::FindHandler
  Reference,  // name of a component created earlier in the description
};

using TSymbols = std::vector<std::pair<std::string, std::int64_t>>;

// A checked value as the setter receives it; the alternative follows the kind:
// Integer/Enum/Set -> int64, Real -> double, Boolean -> bool, String -> string,
// Strings -> vector<string>, Reals -> vector<double>, Event -> handler,
// Reference -> component (never null).
using TPropValue = std::variant<std::int64_t, double, bool, std::string, std::vector<std::string>,
                                std::vector<double>, const THandler*, TComponent*>;

struct TPropertyInfo {
  std::string Name;  // may be dotted: "Font.Name"
  TValueKind Kind = TValueKind::Integer;
  TSymbols Symbols;
  std::int64_t Min = std::numeric_limits<std::int32_t>::min();
  std::int64_t Max = std::numeric_limits<std::int32_t>::max();
  std::size_t HandlerIndex = 0;                 // Event: the THandler alternative it takes
  const std::type_info* ReferenceType = nullptr;  // Reference: the class it takes
  bool (*AcceptsReference)(const TComponent*) = nullptr;
  std::function<void(TComponent&, const TPropValue&)> Set;
};

// Names for error messages: "a mouse event (Sender, Button, Shift, X, Y)".
std::string HandlerKindName(std::size_t HandlerIndex);

class TClassInfo {
 public:
  using TFactory = TComponent* (*)(TComponent* Owner);
  using TInstanceTest = bool (*)(const TComponent*);
  // Takes Child into Parent (a control's parent, a menu's item); false when this
  // container does not take that kind of child.
  using TChildAdder = std::function<bool(TComponent& Parent, TComponent& Child)>;

  TClassInfo(std::string AName, const TClassInfo* AParent, std::type_index AType, TFactory AFactory,
             TInstanceTest AIsInstance);

  const std::string& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  std::type_index Type() const { return FType; }
  bool CanCreate() const { return FFactory != nullptr; }
  TComponent* Create(TComponent* Owner) const { return FFactory(Owner); }
  bool IsInstance(const TComponent* C) const { return FIsInstance(C); }
  int Depth() const;

  // Own properties first, then the ancestors' (a class may redefine an inherited one).
  const TPropertyInfo* FindProperty(std::string_view AName) const;
  // True when some property's dotted name starts with "Prefix.".
  bool HasPropertyGroup(std::string_view Prefix) const;
  // Adds properties, replacing any of the same name declared on this class.
  TClassInfo& AddProperties(std::vector<TPropertyInfo> Props);
  // Declares which children this class takes and how; searched up the class chain.
  template <class TParentClass, class TChild, class F>
  TClassInfo& AcceptChildren(F Adder) {
    FAdders.push_back([Adder](TComponent& P, TComponent& C) {
      auto* Child = dynamic_cast<TChild*>(&C);
      auto* Parent = dynamic_cast<TParentClass*>(&P);
      if (!Child || !Parent) return false;
      std::invoke(Adder, *Parent, *Child);
      return true;
    });
    return *this;
  }
  // Runs the first adder (nearest class first) that takes Child; false if none does.
  bool AddChild(TComponent& AParent, TComponent& Child) const;

 private:
  std::string FName;
  const TClassInfo* FParent;
  std::type_index FType;
  TFactory FFactory;
  TInstanceTest FIsInstance;
  std::map<std::string, TPropertyInfo, std::less<>> FProperties;
  std::vector<TChildAdder> FAdders;
};

// The one registry of the program. The toolkit's own classes are registered when it
// is first used; other modules register theirs through a function of their own that
// the program calls at start-up (RegisterHandleClasses(), ...), guarded by Contains so
// that calling it twice is harmless:
//
//   auto& R = TClassRegistry::Instance();
//   if (!R.Contains("TThing"))
//     R.Register<TThing>("TThing", "TCustomControl", {
//         prop::Bool<TThing>("Locked", &TThing::SetLocked),
//         prop::Color<TThing>("Frame.Color", [](TThing& T, TColor C) { T.Frame().SetColor(C); }),
//     });
class TClassRegistry {
 public:
  static TClassRegistry& Instance();

  // A class the description can create: T(Owner) is its factory. ParentName must be
  // registered already (every class but TComponent has one). Registering a name twice
  // throws Exception.
  template <class T>
  TClassInfo& Register(std::string Name, std::string_view ParentName, std::vector<TPropertyInfo> Props = {}) {
    static_assert(std::is_base_of_v<TComponent, T>);
    return Add(std::move(Name), ParentName, typeid(T), &Construct<T>, &IsA<T>, std::move(Props));
  }
  // A class that only lends its properties to derived ones (TControl, TCustomControl).
  template <class T>
  TClassInfo& RegisterAbstract(std::string Name, std::string_view ParentName,
                               std::vector<TPropertyInfo> Props = {}) {
    static_assert(std::is_base_of_v<TComponent, T>);
    return Add(std::move(Name), ParentName, typeid(T), nullptr, &IsA<T>, std::move(Props));
  }

  bool Contains(std::string_view Name) const { return Find(Name) != nullptr; }
  const TClassInfo* Find(std::string_view Name) const;
  TClassInfo* FindMutable(std::string_view Name);
  // The class registered for exactly this C++ type, if any.
  const TClassInfo* FindByType(const std::type_info& Type) const;
  // The most derived registered class that C is an instance of.
  const TClassInfo* NearestClassOf(const TComponent& C) const;
  // The registered name of a C++ type, or "a component of the expected class".
  std::string NameOf(const std::type_info& Type) const;

 private:
  TClassRegistry();
  TClassInfo& Add(std::string Name, std::string_view ParentName, std::type_index Type,
                  TClassInfo::TFactory Factory, TClassInfo::TInstanceTest IsInstance,
                  std::vector<TPropertyInfo> Props);
  template <class T>
  static TComponent* Construct(TComponent* Owner) {
    return new T(Owner);
  }
  template <class T>
  static bool IsA(const TComponent* C) {
    return dynamic_cast<const T*>(C) != nullptr;
  }

  std::map<std::string, std::unique_ptr<TClassInfo>, std::less<>> FClasses;
  std::unordered_map<std::type_index, TClassInfo*> FByType;
};

// The toolkit's registrations; the registry runs them once when it is first used.
void RegisterCoreClasses(TClassRegistry& Registry);
void RegisterStdClasses(TClassRegistry& Registry);

// Named colour constants (clBlack, clBtnFace, ...) and cursors (crDefault, ...), for
// modules that declare colour or cursor properties of their own.
const TSymbols& ColorSymbols();
const TSymbols& CursorSymbols();

// Property builders. T is the class the setter works on; Setter is anything callable
// as Setter(T&, value): a member function pointer or a lambda.
namespace prop {

namespace detail {
inline TPropertyInfo Make(std::string Name, TValueKind Kind) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = Kind;
  return P;
}
template <class T>
T& As(TComponent& C) {
  return dynamic_cast<T&>(C);
}
// The index of the first alternative of V that is E; variant_size when there is none.
template <class E, class V>
constexpr std::size_t IndexOf() {
  static_assert(std::variant_size_v<V> > 0);
  return []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr bool Same[] = {std::is_same_v<E, std::variant_alternative_t<I, V>>...};
    for (std::size_t K = 0; K < sizeof...(I); ++K)
      if (Same[K]) return K;
    return sizeof...(I);
  }(std::make_index_sequence<std::variant_size_v<V>>{});
}
}  // namespace detail

template <class T, class F>
TPropertyInfo Int(std::string Name, F Setter, std::int64_t Min = std::numeric_limits<std::int32_t>::min(),
                  std::int64_t Max = std::numeric_limits<std::int32_t>::max(), TSymbols Constants = {}) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Integer);
  P.Symbols = std::move(Constants);
  P.Min = Min;
  P.Max = Max;
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<std::int64_t>(V)); };
  return P;
}

// A colour: a constant (clBtnFace) or a number; 0x80000000 and above (system colours
// written as hex) are taken as their 32-bit pattern.
template <class T, class F>
TPropertyInfo Color(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Integer);
  P.Symbols = ColorSymbols();
  P.Max = std::numeric_limits<std::uint32_t>::max();
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    const auto Bits = static_cast<std::uint32_t>(std::get<std::int64_t>(V));
    std::invoke(Setter, detail::As<T>(C), static_cast<TColor>(Bits));
  };
  return P;
}

template <class T, class F>
TPropertyInfo Real(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Real);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<double>(V)); };
  return P;
}

template <class T, class F>
TPropertyInfo Bool(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Boolean);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<bool>(V)); };
  return P;
}

template <class T, class F>
TPropertyInfo String(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::String);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<std::string>(V)); };
  return P;
}

// An enumeration: Values names each enumerator the description may use.
template <class T, class E, class F>
TPropertyInfo Enum(std::string Name, F Setter, std::vector<std::pair<std::string, E>> Values) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Enum);
  for (auto& [Id, Val] : Values) P.Symbols.emplace_back(std::move(Id), static_cast<std::int64_t>(Val));
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), static_cast<E>(std::get<std::int64_t>(V)));
  };
  return P;
}

// A small bit set: each flag named in Flags; the setter gets the flags or-ed together.
template <class T, class S, class F>
TPropertyInfo Set(std::string Name, F Setter, TSymbols Flags) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Set);
  P.Symbols = std::move(Flags);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), static_cast<S>(std::get<std::int64_t>(V)));
  };
  return P;
}

template <class T, class F>
TPropertyInfo Strings(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Strings);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), std::get<std::vector<std::string>>(V));
  };
  return P;
}

template <class T, class F>
TPropertyInfo Reals(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Reals);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), std::get<std::vector<double>>(V));
  };
  return P;
}

// An event: a public std::function member, bound to the root form's handler of the
// written name; the handler must have exactly the event's signature.
template <class T, class E>
TPropertyInfo Event(std::string Name, E T::*Member) {
  constexpr std::size_t Index = detail::IndexOf<E, THandler>();
  static_assert(Index < std::variant_size_v<THandler>, "not an event type the form can provide");
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Event);
  P.HandlerIndex = Index;
  P.Set = [Member](TComponent& C, const TPropValue& V) {
    detail::As<T>(C).*Member = std::get<Index>(*std::get<const THandler*>(V));
  };
  return P;
}

// A reference by name to another component of the form, of class R.
template <class T, class R, class F>
TPropertyInfo Reference(std::string Name, F Setter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Reference);
  P.ReferenceType = &typeid(R);
  P.AcceptsReference = [](const TComponent* C) { return dynamic_cast<const R*>(C) != nullptr; };
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), dynamic_cast<R*>(std::get<TComponent*>(V)));
  };
  return P;
}

}  // namespace prop

}  // namespace tk
