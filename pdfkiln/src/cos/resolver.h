#pragma once

#include <variant>

#include "pdfkiln/src/cos/object.h"
#include "support/src/result.h"

namespace pdfkiln::cos {

// Follows indirect references. A Document resolves through its file; NullResolver is
// the resolver of no document (used while cross-reference streams are read).
class Resolver {
 public:
  virtual ~Resolver() = default;

  // A missing or free object is Null, not an error.
  virtual Result<Object> get_object(IndirectId id) = 0;

  // The object a value leads to; at most limits::kMaxLookups references are followed.
  Result<Object> resolve(Object object);
  Result<Object> resolve_id(IndirectId id);

  // The object itself when it is no reference (no copy is made), else what it leads to.
  class Resolved {
   public:
    static Resolved borrowed(const Object& object) { return Resolved(&object); }
    static Resolved owned(Object object) { return Resolved(std::move(object)); }
    const Object& get() const {
      return value_.index() == 0 ? *std::get<0>(value_) : std::get<1>(value_);
    }
    const Object& operator*() const { return get(); }
    const Object* operator->() const { return &get(); }

   private:
    explicit Resolved(const Object* borrowed) : value_(borrowed) {}
    explicit Resolved(Object owned) : value_(std::move(owned)) {}
    std::variant<const Object*, Object> value_;
  };
  Result<Resolved> resolve_reference(const Object& object);
};

class NullResolver final : public Resolver {
 public:
  Result<Object> get_object(IndirectId) override { return Object(); }
};

}  // namespace pdfkiln::cos
