/*
 * Follows chains of references. resolve_id keeps looking ids up until it gets a non-reference.
 * resolve and resolve_reference return non-references as they are, and resolve_reference borrows
 * the object instead of copying it.
 */
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/limits.h"

namespace pdfkiln::cos {

Result<Object> Resolver::resolve_id(IndirectId id) {
  for (int lookup = 0; lookup < limits::kMaxLookups; ++lookup) {
    Object found = TRY(get_object(id));
    const auto next = found.as_ref();
    if (!next) return found;
    id = *next;
  }
  // Reached by a chain longer than the limit, including any reference cycle.
  return ErrorChain::message("Exceeded indirect pointer limit.");
}

Result<Object> Resolver::resolve(Object object) {
  const auto id = object.as_ref();
  if (!id) return object;
  return resolve_id(*id);
}

Result<Resolver::Resolved> Resolver::resolve_reference(const Object& object) {
  const auto id = object.as_ref();
  if (!id) return Resolved::borrowed(object);
  return Resolved::owned(TRY(resolve_id(*id)));
}

}  // namespace pdfkiln::cos
