/*
 * Declares the objects written as a single token: null, numbers, strings and names. Each keeps the
 * exact token text it was made with, which Write emits and Dump prints. Beside that text it keeps
 * a value, which the accessors and comparison use. Strings and names share BytesLiteral, whose
 * Concrete parameter lets its clone and comparison construct and compare the concrete type itself.
 */
#pragma once

#include <string>

#include "cosforge/src/obj.h"

namespace Cos {

// An object written as one token. It keeps its exact PDF text beside its value.
class Literal : public Obj {
 public:
  // A literal counts as shared when its reference count is above one.
  bool IsShared() const override { return RefCount() > 1; }
  // A literal has no parts, so only its own flag decides dirtiness; the flag starts set and Write
  // clears it.
  bool IsDirty() const override { return DirtyFlag(); }
  bool IsLiteral() const override { return true; }
  void Dump(std::ostream& out) const override;
  bool IsEmpty() const override { return false; }
  // A literal counts as one item; Null overrides this to a size of 0 and reports itself empty.
  std::uint32_t Size() const override { return 1; }

  const std::string& TokenText() const { return token_; }

 protected:
  Literal(Doc& document, std::string token) : Obj(document), token_(std::move(token)) {}

 private:
  std::string token_;
};

class Null : public Literal {
 public:
  explicit Null(Doc& document);

  RefCPtr<Obj> Clone(Doc& target) const override;
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  bool IsNull() const override { return true; }
  bool IsEmpty() const override { return true; }
  std::uint32_t Size() const override { return 0; }
  // Null has no elements, whereas the inherited Elements returns the object itself.
  std::vector<RefCPtr<Obj>> Elements() override { return {}; }
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::Null; }
};

class Number : public Literal {
 public:
  Number(Doc& document, std::int32_t value, std::string token);
  // Both constructors store a double; every int32 fits a double exactly, so the integer form loses
  // nothing.
  Number(Doc& document, double value, std::string token);

  RefCPtr<Obj> Clone(Doc& target) const override;
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  // The value truncated toward zero; values beyond 32 bits give the nearest bound and
  // NaN gives 0.
  std::int32_t GetInteger() const override;
  double GetDouble() const override { return value_; }
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::Number; }

 private:
  // Integers and reals are both held as a double; GetInteger clamps the value back to 32 bits.
  double value_;
};

// A literal whose value is its bytes (`Concrete` is a string or a name): cloned with them
// and ordered by them, byte by byte.
template <class Concrete>
class BytesLiteral : public Literal {
 public:
  RefCPtr<Obj> Clone(Doc& target) const override;
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;

 protected:
  BytesLiteral(Doc& document, std::string value, std::string token)
      : Literal(document, std::move(token)), value_(std::move(value)) {}

  // Kept protected, because the concrete classes expose it as GetString or GetName.
  const std::string& value() const { return value_; }

 private:
  std::string value_;
};

class String : public BytesLiteral<String> {
 public:
  String(Doc& document, std::string value, std::string token)
      : BytesLiteral(document, std::move(value), std::move(token)) {}

  bool IsString() const override { return true; }
  std::string GetString() const override { return value(); }
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::String; }
};

class Name : public BytesLiteral<Name> {
 public:
  Name(Doc& document, std::string value, std::string token)
      : BytesLiteral(document, std::move(value), std::move(token)) {}

  bool IsName() const override { return true; }
  std::string GetName() const override { return value(); }
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::Name; }
};

// These pair with the explicit instantiations in literal.cpp.
extern template class BytesLiteral<String>;
extern template class BytesLiteral<Name>;

}  // namespace Cos
