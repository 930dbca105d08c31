// The class registry behind the layout reader and writer: class names mapped to
// factories and to typed property tables (name -> value kind + setter + getter),
// inherited along the class chain.
//
// Sections, in order: values (kinds, symbols, handler references, TPropValue);
// TPropFunction (a setter's or getter's callable); TPropertyInfo; TClassInfo; TClassRegistry; the standard registrations and symbol
// tables; prop:: (the typed property makers: Int, Color, Real, Bool, String, Enum,
// Set, Strings, Reals, Event, Reference, Arranged).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/core/Colors.h"
#include "toolkit/core/Component.h"
#include "toolkit/core/Events.h"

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

// Names a property accepts for values (colour constants, enumerators, flags). A table
// is made once and shared by every property that accepts it: the colour constants are
// named by every colour property of every class, and copies of the names would sit on
// the heap of every program that registers them.
class TSymbols {
 public:
  using value_type = std::pair<std::string, std::int64_t>;
  using const_iterator = std::vector<value_type>::const_iterator;

  TSymbols() = default;
  TSymbols(std::initializer_list<value_type> Names) : TSymbols(std::vector<value_type>(Names)) {}
  explicit TSymbols(std::vector<value_type> Names)
      : FNames(Names.empty() ? nullptr : std::make_shared<const std::vector<value_type>>(std::move(Names))) {}

  const_iterator begin() const { return FNames ? FNames->begin() : const_iterator(); }
  const_iterator end() const { return FNames ? FNames->end() : const_iterator(); }
  bool empty() const { return !FNames; }
  std::size_t size() const { return FNames ? FNames->size() : 0; }
  const value_type& front() const { return FNames->front(); }
  // Whether both name the very same table (not merely equal names).
  bool SharesWith(const TSymbols& Other) const { return FNames == Other.FNames; }

 private:
  std::shared_ptr<const std::vector<value_type>> FNames;  // null when there are none
};

// An event's value: the root form's handler of that name. The setter gets both; a
// getter gives the name only (empty when the event is bound to no handler of the form).
struct THandlerRef {
  std::string Name;
  const THandler* Handler = nullptr;
  bool operator==(const THandlerRef& Other) const { return Name == Other.Name; }
};

// A checked value as the setter receives it and the getter gives it; the alternative
// follows the kind: Integer/Enum/Set -> int64, Real -> double, Boolean -> bool,
// String -> string, Strings -> vector<string>, Reals -> vector<double>,
// Event -> handler, Reference -> component (never null for the setter; a getter gives
// null when nothing is referred to).
using TPropValue = std::variant<std::int64_t, double, bool, std::string, std::vector<std::string>,
                                std::vector<double>, THandlerRef, TComponent*>;

// Equal values; reals only when they are the same bit for bit (-0 differs from 0).
bool SamePropValue(const TPropValue& A, const TPropValue& B);

// A setter or getter: a callable of one signature, like std::function, without asking
// which callable it holds (target), which nothing here does. That question gives each
// of std::function's callables a class of its own with a virtual table and a type name
// for each lambda; the several hundred properties' setters and getters cost the
// browser's module a fifth of its size so. Here a callable costs one plain function:
// small trivially copyable ones (member function pointers, the property makers'
// lambdas that capture them) are held in place, any other on the heap, where copies
// share it (a setter with state of its own would see every copy's calls).
template <class Sig>
class TPropFunction;
template <class R, class... A>
class TPropFunction<R(A...)> {
 public:
  TPropFunction() = default;
  TPropFunction(std::nullptr_t) {}  // NOLINT: as std::function
  template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, TPropFunction> && std::is_invocable_r_v<R, D&, A...>)
  TPropFunction(F&& Fn) {  // NOLINT: converts like std::function
    if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
      if (Fn == nullptr) return;
    }
    if constexpr (sizeof(D) <= sizeof(FStore) && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_trivially_copyable_v<D>) {
      ::new (static_cast<void*>(FStore)) D(std::forward<F>(Fn));
      FCall = [](const TPropFunction& Self, A... Args) -> R {
        return std::invoke(*std::launder(reinterpret_cast<D*>(Self.FStore)), std::forward<A>(Args)...);
      };
    } else {
      FHeap = std::make_shared<D>(std::forward<F>(Fn));
      FCall = [](const TPropFunction& Self, A... Args) -> R {
        return std::invoke(*static_cast<D*>(Self.FHeap.get()), std::forward<A>(Args)...);
      };
    }
  }
  explicit operator bool() const { return FCall != nullptr; }
  R operator()(A... Args) const {
    if (FCall == nullptr) throw std::bad_function_call();
    return FCall(*this, std::forward<A>(Args)...);
  }

 private:
  R (*FCall)(const TPropFunction&, A...) = nullptr;
  alignas(std::max_align_t) mutable unsigned char FStore[16] = {};
  std::shared_ptr<void> FHeap;
};

struct TPropertyInfo {
  std::string Name;  // may be dotted: "Font.Name"
  TValueKind Kind = TValueKind::Integer;
  TSymbols Symbols;
  std::int64_t Min = std::numeric_limits<std::int32_t>::min();
  std::int64_t Max = std::numeric_limits<std::int32_t>::max();
  std::size_t HandlerIndex = 0;                 // Event: the THandler alternative it takes
  const std::type_info* ReferenceType = nullptr;  // Reference: the class it takes
  bool (*AcceptsReference)(const TComponent*) = nullptr;
  // Integer: written in hexadecimal when no constant names the value, negative
  // values as their 32-bit pattern (colours).
  bool Hex = false;
  // Kept in the arrangement (Arrangement.h) besides the bounds: a user's own choice
  // that should outlast the program, such as an editing option.
  bool Arranged = false;
  TPropFunction<void(TComponent&, const TPropValue&)> Set;
  // The value as the setter would take it back; every property has one, so that the
  // writer can write every property the reader can read.
  TPropFunction<TPropValue(const TComponent&)> Get;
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
  // The children a container holds of one kind, as AddChild gave them.
  using TChildLister = std::function<void(const TComponent& Parent, std::vector<TComponent*>& Out)>;

  TClassInfo(std::string AName, const TClassInfo* AParent, std::type_index AType, TFactory AFactory,
             TInstanceTest AIsInstance);
  // Its lookup table views the names its own maps hold: a copy would view another's.
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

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
  // Adds properties, replacing any of the same name declared on this class. Every
  // property needs a setter and a getter; one without either throws Exception and
  // none of the list is added.
  TClassInfo& AddProperties(std::vector<TPropertyInfo> Props);
  // Every property of the class in the order the writer writes them: the ancestors'
  // first (TComponent's, then TControl's, ...), each class's in the order it declared
  // them; a property a class redefines keeps the place its ancestor gave it.
  std::vector<const TPropertyInfo*> WriteOrder() const;

  // Declares which children this class takes, how (Adder(Parent, Child)) and how to
  // list them again (Lister(Parent) gives the children in any order); searched up the
  // class chain.
  template <class TParentClass, class TChild, class F, class L>
  TClassInfo& AcceptChildren(F Adder, L Lister) {
    FAdders.push_back([Adder](TComponent& P, TComponent& C) {
      auto* Child = dynamic_cast<TChild*>(&C);
      auto* Parent = dynamic_cast<TParentClass*>(&P);
      if (!Child || !Parent) return false;
      std::invoke(Adder, *Parent, *Child);
      return true;
    });
    FListers.push_back([Lister](const TComponent& P, std::vector<TComponent*>& Out) {
      if (const auto* Parent = dynamic_cast<const TParentClass*>(&P))
        for (TChild* C : std::invoke(Lister, *Parent)) Out.push_back(C);
    });
    return *this;
  }
  // Runs the first adder (nearest class first) that takes Child; false if none does.
  bool AddChild(TComponent& AParent, TComponent& Child) const;
  // Appends the children AParent holds by every adder of the class chain.
  void ListChildren(const TComponent& AParent, std::vector<TComponent*>& Out) const;

  // Whether a control of this class keeps its bounds in the arrangement (on unless the
  // class or an ancestor turned it off: a control that places itself, such as one that
  // follows a selection, has nothing of its bounds worth keeping).
  bool BoundsArranged() const;
  TClassInfo& SetBoundsArranged(bool Value) {
    FBoundsArranged = Value ? 1 : 0;
    return *this;
  }

 private:
  std::string FName;
  const TClassInfo* FParent;
  std::type_index FType;
  TFactory FFactory;
  TInstanceTest FIsInstance;
  std::map<std::string, TPropertyInfo, std::less<>> FProperties;
  std::vector<std::string> FDeclared;  // own property names in declaration order
  std::vector<TChildAdder> FAdders;
  std::vector<TChildLister> FListers;
  int FBoundsArranged = -1;  // -1: as the parent class says
  // WriteOrder's last answer and the registration it was built after.
  mutable std::vector<const TPropertyInfo*> FOrder;
  mutable std::uint64_t FOrderRevision = 0;
  std::vector<const TPropertyInfo*> BuildWriteOrder() const;
  // Every property of the chain by name, the nearest class's winning, and the
  // registration it was built after: reading a layout looks up each value's property,
  // and walking the chain's ordered maps by name was a tenth of creating a form. An
  // open-addressed table of pointers to the maps' nodes (which stay put while the maps
  // grow), its size a power of two at least half again the count, compared by each
  // property's own name: a pointer a slot, where a node-based map held a node of five
  // words and a bucket for each, on the heap of every program for every class it uses.
  // Names are short: a byte-at-a-time hash costs less than the library's for them.
  static std::size_t NameHash(std::string_view S) noexcept {
    std::uint64_t H = 14695981039346656037ull;
    for (const char C : S) H = (H ^ static_cast<unsigned char>(C)) * 1099511628211ull;
    return static_cast<std::size_t>(H);
  }
  mutable std::vector<const TPropertyInfo*> FLookup;  // empty slots are null
  // Rebuilt under the lock, so that threads reading layouts at once after a
  // registration do not build it together; once built, lookups take no lock.
  mutable std::atomic<std::uint64_t> FLookupRevision{0};
  mutable std::mutex FLookupLock;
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
  // Every registered class, by name.
  std::vector<const TClassInfo*> Classes() const;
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
  // NearestClassOf's answers for types registered under no class of their own (a
  // program's form), each found by testing every class; forgotten when a class is added.
  mutable std::unordered_map<std::type_index, const TClassInfo*> FNearest;
  mutable std::mutex FNearestLock;
};

// The toolkit's registrations; the registry runs them once when it is first used.
void RegisterCoreClasses(TClassRegistry& Registry);
void RegisterStdClasses(TClassRegistry& Registry);

// Named colour constants (clBlack, clBtnFace, ...) and cursors (crDefault, ...), for
// modules that declare colour or cursor properties of their own.
const TSymbols& ColorSymbols();
const TSymbols& CursorSymbols();

// Property builders. T is the class the setter works on; Setter is anything callable
// as Setter(T&, value) and Getter anything callable as Getter(const T&) giving the
// value back: a member function pointer or a lambda.
namespace prop {

namespace detail {
inline TPropertyInfo Make(std::string Name, TValueKind Kind) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = Kind;
  return P;
}
// The component as T, checked (std::bad_cast when it is no T). dynamic_cast compares
// type names at each step up the class tree, and properties are read and set by the
// thousand while a layout is read or applied, so each T remembers the dynamic types it
// has checked; for those, single non-virtual inheritance from TComponent makes the
// static_cast exact.
template <class T>
const T& As(const TComponent& C) {
  thread_local std::vector<const std::type_info*> Known;
  const std::type_info* Type = &typeid(C);
  for (const std::type_info* K : Known)
    if (K == Type) return static_cast<const T&>(C);
  const T& Checked = dynamic_cast<const T&>(C);
  Known.push_back(Type);
  return Checked;
}
template <class T>
T& As(TComponent& C) {
  return const_cast<T&>(As<T>(static_cast<const TComponent&>(C)));
}
template <class V, class T, class G>
TPropValue Got(const TComponent& C, const G& Getter) {
  return TPropValue(std::in_place_type<V>, static_cast<V>(std::invoke(Getter, As<T>(C))));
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

template <class T, class F, class G>
TPropertyInfo Int(std::string Name, F Setter, G Getter, std::int64_t Min = std::numeric_limits<std::int32_t>::min(),
                  std::int64_t Max = std::numeric_limits<std::int32_t>::max(), TSymbols Constants = {}) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Integer);
  P.Symbols = std::move(Constants);
  P.Min = Min;
  P.Max = Max;
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<std::int64_t>(V)); };
  P.Get = [Getter](const TComponent& C) { return detail::Got<std::int64_t, T>(C, Getter); };
  return P;
}

// A colour: a constant (clBtnFace) or a number; 0x80000000 and above (system colours
// written as hex) are taken as their 32-bit pattern.
template <class T, class F, class G>
TPropertyInfo Color(std::string Name, F Setter, G Getter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Integer);
  P.Symbols = ColorSymbols();
  P.Max = std::numeric_limits<std::uint32_t>::max();
  P.Hex = true;
  // As the colour constants hold them, so that a constant names the value read back.
  P.Get = [Getter](const TComponent& C) {
    return TPropValue(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(std::invoke(Getter, detail::As<T>(C))));
  };
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    const auto Bits = static_cast<std::uint32_t>(std::get<std::int64_t>(V));
    std::invoke(Setter, detail::As<T>(C), static_cast<TColor>(Bits));
  };
  return P;
}

template <class T, class F, class G>
TPropertyInfo Real(std::string Name, F Setter, G Getter) {
  auto Get = [Getter](const TComponent& C) { return detail::Got<double, T>(C, Getter); };
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Real);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<double>(V)); };
  P.Get = std::move(Get);
  return P;
}

template <class T, class F, class G>
TPropertyInfo Bool(std::string Name, F Setter, G Getter) {
  auto Get = [Getter](const TComponent& C) { return detail::Got<bool, T>(C, Getter); };
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Boolean);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<bool>(V)); };
  P.Get = std::move(Get);
  return P;
}

template <class T, class F, class G>
TPropertyInfo String(std::string Name, F Setter, G Getter) {
  auto Get = [Getter](const TComponent& C) { return detail::Got<std::string, T>(C, Getter); };
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::String);
  P.Set = [Setter](TComponent& C, const TPropValue& V) { std::invoke(Setter, detail::As<T>(C), std::get<std::string>(V)); };
  P.Get = std::move(Get);
  return P;
}

// An enumeration: Values names each enumerator the description may use.
template <class T, class E, class F, class G>
TPropertyInfo Enum(std::string Name, F Setter, G Getter, std::vector<std::pair<std::string, E>> Values) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Enum);
  P.Get = [Getter](const TComponent& C) {
    return TPropValue(std::in_place_type<std::int64_t>,
                      static_cast<std::int64_t>(static_cast<E>(std::invoke(Getter, detail::As<T>(C)))));
  };
  std::vector<TSymbols::value_type> Names;
  Names.reserve(Values.size());
  for (auto& [Id, Val] : Values) Names.emplace_back(std::move(Id), static_cast<std::int64_t>(Val));
  P.Symbols = TSymbols(std::move(Names));
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), static_cast<E>(std::get<std::int64_t>(V)));
  };
  return P;
}

// A small bit set: each flag named in Flags; the setter gets the flags or-ed together.
template <class T, class S, class F, class G>
TPropertyInfo Set(std::string Name, F Setter, G Getter, TSymbols Flags) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Set);
  P.Get = [Getter](const TComponent& C) {
    return TPropValue(std::in_place_type<std::int64_t>,
                      static_cast<std::int64_t>(static_cast<S>(std::invoke(Getter, detail::As<T>(C)))));
  };
  P.Symbols = std::move(Flags);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), static_cast<S>(std::get<std::int64_t>(V)));
  };
  return P;
}

template <class T, class F, class G>
TPropertyInfo Strings(std::string Name, F Setter, G Getter) {
  auto Get = [Getter](const TComponent& C) { return detail::Got<std::vector<std::string>, T>(C, Getter); };
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Strings);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), std::get<std::vector<std::string>>(V));
  };
  P.Get = std::move(Get);
  return P;
}

template <class T, class F, class G>
TPropertyInfo Reals(std::string Name, F Setter, G Getter) {
  auto Get = [Getter](const TComponent& C) { return detail::Got<std::vector<double>, T>(C, Getter); };
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Reals);
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), std::get<std::vector<double>>(V));
  };
  P.Get = std::move(Get);
  return P;
}

namespace detail {
// What an event bound by name holds: the handler, and its name so that the writer can
// write the binding again. Calling it calls the handler.
template <class E>
struct TBoundHandler;
template <class R, class... A>
struct TBoundHandler<std::function<R(A...)>> {
  std::string Name;
  std::function<R(A...)> Handler;
  R operator()(A... Args) const { return Handler(std::forward<A>(Args)...); }
};
}  // namespace detail

// An event: a public std::function member, bound to the root form's handler of the
// written name; the handler must have exactly the event's signature. The getter gives
// the name of the handler bound by a description (or by this property's setter), and
// an empty name for an event the program set in code.
template <class T, class E>
TPropertyInfo Event(std::string Name, E T::*Member) {
  constexpr std::size_t Index = detail::IndexOf<E, THandler>();
  static_assert(Index < std::variant_size_v<THandler>, "not an event type the form can provide");
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Event);
  P.HandlerIndex = Index;
  P.Set = [Member](TComponent& C, const TPropValue& V) {
    const THandlerRef& Ref = std::get<THandlerRef>(V);
    detail::As<T>(C).*Member = detail::TBoundHandler<E>{Ref.Name, std::get<Index>(*Ref.Handler)};
  };
  P.Get = [Member](const TComponent& C) {
    const auto* Bound = (detail::As<T>(C).*Member).template target<detail::TBoundHandler<E>>();
    return TPropValue(std::in_place_type<THandlerRef>, THandlerRef{Bound ? Bound->Name : std::string(), nullptr});
  };
  return P;
}

// A reference by name to another component of the form, of class R.
template <class T, class R, class F, class G>
TPropertyInfo Reference(std::string Name, F Setter, G Getter) {
  TPropertyInfo P = detail::Make(std::move(Name), TValueKind::Reference);
  P.Get = [Getter](const TComponent& C) {
    // Through the component's own type: the getter may give a base the component
    // class shares with others (a popup source).
    const auto* Target = dynamic_cast<const TComponent*>(std::invoke(Getter, detail::As<T>(C)));
    return TPropValue(std::in_place_type<TComponent*>, const_cast<TComponent*>(Target));
  };
  P.ReferenceType = &typeid(R);
  P.AcceptsReference = [](const TComponent* C) { return dynamic_cast<const R*>(C) != nullptr; };
  P.Set = [Setter](TComponent& C, const TPropValue& V) {
    std::invoke(Setter, detail::As<T>(C), dynamic_cast<R*>(std::get<TComponent*>(V)));
  };
  return P;
}

// The property marked as kept in the arrangement (see TPropertyInfo::Arranged).
inline TPropertyInfo Arranged(TPropertyInfo P) {
  P.Arranged = true;
  return P;
}

}  // namespace prop

}  // namespace tk
