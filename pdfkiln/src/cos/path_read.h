#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdfkiln/src/cos/keypath.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "support/src/result.h"

// The reading walk along a key path: every reference on the way is followed through the
// resolver, a missing key or a step through anything but a dictionary reads as Null (with
// a debug line), and the value at the end is converted to the type asked for. A value of
// another kind fails with PdfError::TypeMismatch.
namespace pdfkiln::cos {

// The value as it stands: a reference at the end is returned unresolved.
Result<Object> get_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);

Result<double> get_f64_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);
// Truncated toward zero; negative and NaN give 0, values beyond the range the maximum.
Result<std::uint64_t> get_u64_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);
Result<std::size_t> get_usize_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);
Result<std::uint32_t> get_u32_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);

Result<Array> get_array_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);
Result<Dictionary> get_dictionary_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);
// Either kind of string, decoded as Object::try_to_text does.
Result<std::string> get_text_at_path(Resolver& resolver, const Dictionary& root, const KeyPath& path);

}  // namespace pdfkiln::cos
