/*
 * Turns property values into the text of a layout description, refusing anything its reader would
 * reject. AppendValue dispatches on the property's kind. Integers become a constant's name, hex or
 * decimal after a range check. Enums and sets are spelled from the property's symbols. Strings go
 * through AppendString, which checks the byte limit before AppendQuoted escapes them, and reals go
 * through AppendReal, which forces a decimal point. Handler and component names must pass
 * IsIdentifier. Each refusal throws Exception naming the property, sometimes after part of the
 * value is already in Out.
 */
#include "toolkit/layout/LayoutText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "toolkit/layout/LayoutError.h"

namespace tk::layout {

namespace {

// Upper-case digits indexed by a nibble 0–15, used to spell a byte as \xHH.
const char HexDigits[] = "0123456789ABCDEF";

// The reader's limits, checked while writing: what it would refuse is not written.
void AppendString(std::string& Out, const TPropertyInfo& P, std::string_view Text);

// A list of exactly MaxLayoutListItems items passes; one more throws before any item is written.
void CheckListLength(const TPropertyInfo& P, std::size_t Items) {
  if (Items > MaxLayoutListItems)
    throw Exception("property " + P.Name + ": a list of " + std::to_string(Items) + " items, more than the " +
                    std::to_string(MaxLayoutListItems) + " a description holds");
}

// The length of the well-formed UTF-8 sequence at Text[At], or 0 when there is none
// (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceAt(std::string_view Text, std::size_t At) {
  // Past the end B yields 0, which is below every continuation range, so a sequence cut short
  // fails its test instead of reading beyond Text.
  const auto B = [&](std::size_t I) { return At + I < Text.size() ? static_cast<unsigned char>(Text[At + I]) : 0u; };
  const unsigned Lead = B(0);
  const auto Cont = [&](std::size_t I, unsigned Lo, unsigned Hi) { return B(I) >= Lo && B(I) <= Hi; };
  // Leads C0 and C1 could only start overlong two-byte forms, so two-byte leads start at C2.
  if (Lead >= 0xC2 && Lead <= 0xDF) return Cont(1, 0x80, 0xBF) ? 2 : 0;
  // After E0 a second byte below A0 would encode a code point under U+0800 in three bytes, which
  // is overlong.
  if (Lead == 0xE0) return Cont(1, 0xA0, 0xBF) && Cont(2, 0x80, 0xBF) ? 3 : 0;
  if ((Lead >= 0xE1 && Lead <= 0xEC) || Lead == 0xEE || Lead == 0xEF)
    return Cont(1, 0x80, 0xBF) && Cont(2, 0x80, 0xBF) ? 3 : 0;
  // ED with A0–BF next would encode the surrogates U+D800–U+DFFF, so its second byte is held to
  // 80–9F.
  if (Lead == 0xED) return Cont(1, 0x80, 0x9F) && Cont(2, 0x80, 0xBF) ? 3 : 0;
  // After F0 a second byte below 90 would be an overlong form of a code point under U+10000.
  if (Lead == 0xF0) return Cont(1, 0x90, 0xBF) && Cont(2, 0x80, 0xBF) && Cont(3, 0x80, 0xBF) ? 4 : 0;
  if (Lead >= 0xF1 && Lead <= 0xF3) return Cont(1, 0x80, 0xBF) && Cont(2, 0x80, 0xBF) && Cont(3, 0x80, 0xBF) ? 4 : 0;
  // After F4 a second byte above 8F would pass U+10FFFF; leads F5 and up reach the final return.
  if (Lead == 0xF4) return Cont(1, 0x80, 0x8F) && Cont(2, 0x80, 0xBF) && Cont(3, 0x80, 0xBF) ? 4 : 0;
  // Also reached for ASCII bytes and stray continuation bytes 80–BF.
  return 0;
}

// Returns the first matching name, so with duplicate values the earlier symbol wins; the pointer
// is valid while Symbols lives.
const char* SymbolOf(const TSymbols& Symbols, std::int64_t Value) {
  for (const auto& [Name, V] : Symbols)
    if (V == Value) return Name.c_str();
  return nullptr;
}

void AppendIdentifier(std::string& Out, const std::string& Name, const TPropertyInfo& P) {
  if (!IsIdentifier(Name)) throw Exception("property " + P.Name + ": '" + Name + "' is not a name a description can hold");
  Out += Name;
}

}  // namespace

bool IsIdentifier(std::string_view Text) {
  // Limited to MaxLayoutIdentifierLength bytes; "_a1" passes, "1a" and "" fail.
  if (Text.empty() || Text.size() > MaxLayoutIdentifierLength) return false;
  const auto Start = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  if (!Start(Text[0])) return false;
  // The loop rechecks the first character, which already passed Start; digits are allowed only
  // after it.
  for (char C : Text)
    if (!Start(C) && !(C >= '0' && C <= '9')) return false;
  return true;
}

// Escapes byte by byte: a, ", b becomes "a\"b" in quotes, and a lone 0xC3 at the end becomes \xC3.
void AppendQuoted(std::string& Out, std::string_view Text) {
  Out += '"';
  for (std::size_t At = 0; At < Text.size();) {
    const char C = Text[At];
    const auto U = static_cast<unsigned char>(C);
    switch (C) {
      case '"': Out += "\\\""; ++At; continue;
      case '\\': Out += "\\\\"; ++At; continue;
      case '\n': Out += "\\n"; ++At; continue;
      case '\r': Out += "\\r"; ++At; continue;
      case '\t': Out += "\\t"; ++At; continue;
      default: break;
    }
    // Printable ASCII 0x20–0x7E is copied; DEL (0x7F) falls through to the hex escape.
    if (U >= 0x20 && U < 0x7F) {
      Out += C;
      ++At;
    } else if (const std::size_t N = U >= 0x80 ? Utf8SequenceAt(Text, At) : 0; N != 0) {
      Out.append(Text.substr(At, N));
      At += N;
    } else {
      Out += "\\x";
      // For U = 0xC3, U >> 4 is 12 and gives 'C', U & 15 is 3 and gives '3': \xC3.
      Out += HexDigits[U >> 4];
      Out += HexDigits[U & 15];
      ++At;
    }
  }
  Out += '"';
}

namespace {

// The limit applies to the raw bytes, so the escaped text may come out longer than
// MaxLayoutStringBytes.
void AppendString(std::string& Out, const TPropertyInfo& P, std::string_view Text) {
  if (Text.size() > MaxLayoutStringBytes)
    throw Exception("property " + P.Name + ": a string of " + std::to_string(Text.size()) + " bytes, more than the " +
                    std::to_string(MaxLayoutStringBytes) + " a description holds");
  AppendQuoted(Out, Text);
}

}  // namespace

void AppendReal(std::string& Out, double Value) {
  // NaN and both infinities are refused before any formatting.
  if (!std::isfinite(Value)) throw Exception("a number that is not finite cannot be written");
  char Buf[64];
#if defined(__cpp_lib_to_chars)
  // The shortest digits that read back as the same double.
  const auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, Value);
  (void)Ec;
  std::string Text(Buf, End);
#else
  // Seventeen significant digits always read back as the same double.
  const int Length = std::snprintf(Buf, sizeof Buf, "%.17g", Value);
  std::string Text(Buf, static_cast<std::size_t>(Length));
#endif
  // The format's reals have a point and digits on both sides of it.
  const std::size_t Exp = Text.find_first_of("eE");
  const std::size_t MantissaEnd = Exp == std::string::npos ? Text.size() : Exp;
  // The point goes before the exponent when the mantissa lacks one: "1e+20" becomes "1.0e+20",
  // "100" becomes "100.0", "0.5" stays.
  if (Text.find('.') == std::string::npos || Text.find('.') > MantissaEnd) Text.insert(MantissaEnd, ".0");
  Out += Text;
}

void AppendValue(std::string& Out, const TPropertyInfo& P, const TPropValue& V) {
  switch (P.Kind) {
    case TValueKind::Integer: {
      const std::int64_t I = std::get<std::int64_t>(V);
      // P.Min and P.Max are inclusive and are checked before any name lookup.
      if (I < P.Min || I > P.Max)
        throw Exception("property " + P.Name + ": value " + std::to_string(I) + " is out of its range");
      // A constant's name takes precedence over both hex and decimal spellings.
      if (const char* Name = SymbolOf(P.Symbols, I)) {
        Out += Name;
      } else if (P.Hex && I >= std::numeric_limits<std::int32_t>::min()) {
        // The reader takes 0x80000000 and above as the same 32-bit pattern.
        const auto Bits = I < 0 ? static_cast<std::uint32_t>(I) : static_cast<std::uint64_t>(I);
        char Buf[32];
        // A negative value at or above INT32_MIN is written as its 32-bit two's complement (-1
        // gives 0xFFFFFFFF). %06llX pads to six digits, so 255 gives 0x0000FF.
        std::snprintf(Buf, sizeof Buf, "0x%06llX", static_cast<unsigned long long>(Bits));
        Out += Buf;
      } else {
        // Also taken by Hex properties below INT32_MIN, which are written in decimal.
        Out += std::to_string(I);
      }
      return;
    }
    case TValueKind::Real: AppendReal(Out, std::get<double>(V)); return;
    case TValueKind::Boolean: Out += std::get<bool>(V) ? "true" : "false"; return;
    case TValueKind::String: AppendString(Out, P, std::get<std::string>(V)); return;
    case TValueKind::Enum: {
      // An enum has no numeric fallback: a value without a symbol throws.
      const char* Name = SymbolOf(P.Symbols, std::get<std::int64_t>(V));
      if (!Name)
        throw Exception("property " + P.Name + ": value " + std::to_string(std::get<std::int64_t>(V)) +
                        " has no name");
      Out += Name;
      return;
    }
    case TValueKind::Set: {
      // Walks the symbols in order and names each nonzero flag wholly inside Bits that earlier
      // names have not already fully covered. With A=1, B=2, AB=3 and Bits=3 it writes "[A, B]"
      // and skips AB. Zero flags are never written, so Bits=0 gives "[]".
      const std::int64_t Bits = std::get<std::int64_t>(V);
      std::int64_t Covered = 0;
      Out += '[';
      bool First = true;
      for (const auto& [Name, Flag] : P.Symbols) {
        if (Flag == 0 || (Bits & Flag) != Flag || (Covered & Flag) == Flag) continue;
        Out += First ? "" : ", ";
        Out += Name;
        Covered |= Flag;
        First = false;
      }
      Out += ']';
      // The leftover Bits & ~Covered is reported; with Bits=4 and no symbol for 4, "[]" is already
      // in Out when this throws.
      if (Covered != Bits) throw Exception("property " + P.Name + ": flags " + std::to_string(Bits & ~Covered) + " have no name");
      return;
    }
    case TValueKind::Strings: {
      Out += '[';
      bool First = true;
      const auto& Items = std::get<std::vector<std::string>>(V);
      // The count is checked before any item, and each item is then held to the string byte limit.
      CheckListLength(P, Items.size());
      for (const std::string& S : Items) {
        Out += First ? "" : ", ";
        AppendString(Out, P, S);
        First = false;
      }
      Out += ']';
      return;
    }
    case TValueKind::Reals: {
      Out += '[';
      bool First = true;
      const auto& Items = std::get<std::vector<double>>(V);
      CheckListLength(P, Items.size());
      for (double D : Items) {
        Out += First ? "" : ", ";
        AppendReal(Out, D);
        First = false;
      }
      Out += ']';
      return;
    }
    // An empty handler name fails IsIdentifier, so it throws here.
    case TValueKind::Event: AppendIdentifier(Out, std::get<THandlerRef>(V).Name, P); return;
    case TValueKind::Reference: {
      const TComponent* C = std::get<TComponent*>(V);
      if (!C) throw Exception("property " + P.Name + " refers to nothing");
      AppendIdentifier(Out, C->Name(), P);
      return;
    }
  }
  // Reached only for a Kind outside the cases above, each of which returns or throws.
  throw Exception("property " + P.Name + " has an unknown kind");
}

}  // namespace tk::layout
