#pragma once

#include <cstddef>
#include <cstdint>

// Every bound the PDF library puts on what a file may ask of it. Each lies far above what
// a real file needs, and stops crafted input before it exhausts the stack, the memory or
// the log; what passes one is refused with invalid data or cut short as said.
namespace pdfkiln::limits {

// Arrays and dictionaries nested deeper than this end the parse as the end of the input
// would.
inline constexpr std::uint32_t kMaxNesting = 256;

// The token text serves messages only; a token longer than this shows its start, so a
// warning repeated along a huge token cannot make the log grow with its square.
inline constexpr std::size_t kMaxTokenText = 256;

// A hostile file can repeat one fault in every byte of a huge token or in every token of
// a long object, and a line for each made the log hundreds of times the input (a name of
// a million unescaped bytes wrote 382 MB). The first lines already say where the input is wrong: a fault repeated within
// one token is told once, and one parse tells at most this many in all, then says that
// it leaves the rest out.
inline constexpr std::uint32_t kMaxParseWarnings = 20;

// References followed from one value to the object it leads to, so that a loop of
// references ends.
inline constexpr int kMaxLookups = 100;

// The most decoded bytes one decode hands its consumer. Only cross-reference and object
// streams are decoded, and none of a real file comes near this; a decompression bomb
// stops here instead of exhausting memory.
inline constexpr std::uint64_t kMaxDecodedSize = std::uint64_t{1} << 28;

// Predictor rows wider than this are refused before anything is allocated.
inline constexpr std::uint64_t kMaxPredictorColumns = std::uint64_t{1} << 24;

// No page tree node can be nested deeper than this; a real page tree is a few levels deep.
inline constexpr std::size_t kMaxPageTreeDepth = 256;

}  // namespace pdfkiln::limits
