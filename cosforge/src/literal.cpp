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
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Compares a literal with the object another one stands for: by kind, then, for the
// same kind, by `same_kind`.
template <class Self, class SameKind>
int CompareLiteral(const Self& self, const Obj& other, SameKind same_kind) {
  const RefCPtr<const Obj> target = other.Deref();
  if (target->Kind() != self.Kind()) return ThreeWay(self.Kind(), target->Kind());
  return same_kind(static_cast<const Self&>(*target));
}

}  // namespace

void Literal::Dump(std::ostream& out) const { out << token_; }

Null::Null(Doc& document) : Literal(document, "null") {}

RefCPtr<Obj> Null::Clone(Doc& target) const { return RefCPtr<Obj>(new Null(target)); }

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
  return CompareLiteral(*this, other, [this](const Number& same) { return ThreeWay(value_, same.value_); });
}

std::int32_t Number::GetInteger() const {
  if (std::isnan(value_)) return 0;
  if (value_ <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value_ >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value_);
}

void Number::Write(DocWriter& writer) {
  writer.WriteNumber(TokenText());
  MarkClean();
}

String::String(Doc& document, std::string value, std::string token)
    : Literal(document, std::move(token)), value_(std::move(value)) {}

RefCPtr<Obj> String::Clone(Doc& target) const { return RefCPtr<Obj>(new String(target, value_, TokenText())); }

int String::CompareWithin(const Obj& other, CompareWalk&) const {
  return CompareLiteral(*this, other, [this](const String& same) { return CompareBytes(value_, same.value_); });
}

void String::Write(DocWriter& writer) {
  writer.WriteString(TokenText());
  MarkClean();
}

Name::Name(Doc& document, std::string value, std::string token)
    : Literal(document, std::move(token)), value_(std::move(value)) {}

RefCPtr<Obj> Name::Clone(Doc& target) const { return RefCPtr<Obj>(new Name(target, value_, TokenText())); }

int Name::CompareWithin(const Obj& other, CompareWalk&) const {
  return CompareLiteral(*this, other, [this](const Name& same) { return CompareBytes(value_, same.value_); });
}

void Name::Write(DocWriter& writer) {
  writer.WriteName(TokenText());
  MarkClean();
}

}  // namespace Cos
