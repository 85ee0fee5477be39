/*
 * Implements the literal objects, those written as one token. Each writes its kept token text
 * unchanged through the writer and then marks itself clean. Each compares with another object by
 * first dereferencing that object, ranking different kinds by ObjKind order and equal kinds by
 * value. Clones carry both the value and the token into the target document.
 */
#include "cosforge/src/literal.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string_view>

#include "cosforge/src/doc_writer.h"

namespace Cos {
namespace {

// Byte-wise, as unsigned bytes; a prefix comes first.
int CompareBytes(std::string_view a, std::string_view b) {
  const int order = a.compare(b);  // char_traits<char> compares as unsigned char
  // Reduces compare's sign to -1, 0 or 1. For example, "ab" against "abc" gives -1, because a
  // prefix sorts first.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Compares a literal with the object another one stands for: by kind, then, for the
// same kind, by `same_kind`.
template <class Self, class SameKind>
int CompareLiteral(const Self& self, const Obj& other, SameKind same_kind) {
  // A reference compares as the object it names, so a literal equals a reference to an equal
  // literal.
  const RefCPtr<const Obj> target = other.Deref();
  // Different kinds order by their ObjKind position, so a Name ranks below a Number whatever the
  // values.
  if (target->Kind() != self.Kind()) return ThreeWay(self.Kind(), target->Kind());
  // Only the matching Kind() makes this downcast to Self valid.
  return same_kind(static_cast<const Self&>(*target));
}

}  // namespace

void Literal::Dump(std::ostream& out) const { out << token_; }

Null::Null(Doc& document) : Literal(document, "null") {}

RefCPtr<Obj> Null::Clone(Doc& target) const { return RefCPtr<Obj>(new Null(target)); }

// Literals hold no other objects and can't start a loop, so the walk needs no guard here.
int Null::CompareWithin(const Obj& other, CompareWalk&) const {
  return CompareLiteral(*this, other, [](const Null&) { return 0; });
}

void Null::Write(DocWriter& writer) {
  writer.WriteNull();
  MarkClean();
}

Number::Number(Doc& document, std::int32_t value, std::string token)
    : Literal(document, std::move(token)), value_(value) {}

Number::Number(Doc& document, double value, std::string token)
    : Literal(document, std::move(token)), value_(value) {}

RefCPtr<Obj> Number::Clone(Doc& target) const { return RefCPtr<Obj>(new Number(target, value_, TokenText())); }

int Number::CompareWithin(const Obj& other, CompareWalk&) const {
  // Compares the stored doubles, not the tokens, so "1" and "1.0" compare equal.
  return CompareLiteral(*this, other, [this](const Number& same) { return ThreeWay(value_, same.value_); });
}

std::int32_t Number::GetInteger() const {
  // NaN is tested first because every comparison with NaN is false, and casting NaN would be
  // undefined.
  if (std::isnan(value_)) return 0;
  // The value is clamped before the cast, since casting a double outside the int32 range is
  // undefined. For example, 3e9 gives 2147483647, while -2.7 reaches the cast and gives -2.
  if (value_ <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value_ >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value_);
}

void Number::Write(DocWriter& writer) {
  writer.WriteNumber(TokenText());
  MarkClean();
}

template <class Concrete>
RefCPtr<Obj> BytesLiteral<Concrete>::Clone(Doc& target) const {
  return RefCPtr<Obj>(new Concrete(target, value_, TokenText()));
}

template <class Concrete>
int BytesLiteral<Concrete>::CompareWithin(const Obj& other, CompareWalk&) const {
  return CompareLiteral(static_cast<const Concrete&>(*this), other,
                        [this](const Concrete& same) { return CompareBytes(value_, same.value()); });
}

// Explicit instantiation puts both specializations' members in this file; the extern declarations
// in literal.h stop other files from instantiating them.
template class BytesLiteral<String>;
template class BytesLiteral<Name>;

void String::Write(DocWriter& writer) {
  writer.WriteString(TokenText());
  MarkClean();
}

void Name::Write(DocWriter& writer) {
  writer.WriteName(TokenText());
  MarkClean();
}

}  // namespace Cos
