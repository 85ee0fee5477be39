#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/whole_decoder.h"
#include "pdfkiln/src/pdf/page_geometry.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::pdf {

// An object that content ends inside of. Whatever follows is read as part of it: the
// stamp's operators would be string bytes or array elements, drawing nothing.
struct UnfinishedObject {
  std::uint64_t string_depth = 0;  // "(" without its ")", nested
  bool after_backslash = false;    // the string's last byte escapes whatever comes next
  bool hex_string = false;         // "<" without its ">"
  bool in_array = false;           // "[" without its "]", around the string if any
  // Inside a dictionary, an inline image, an array that holds more than numbers and
  // strings, strings nested deeper than is closed, or after brackets that do not pair:
  // no bytes added after it end it for every reader (mupdf reads no other array in
  // content).
  bool unclosable = false;

  bool any() const { return string_depth > 0 || after_backslash || hex_string || in_array || unclosable; }
  friend bool operator==(const UnfinishedObject&, const UnfinishedObject&) = default;
};

// What page content leaves open at its end. Whatever is drawn after it is drawn inside
// these: in a saved state that may be scaled or clipped to nothing, in a text object
// that may draw invisibly, in a marked-content section that may be hidden.
struct OpenContentState {
  std::uint64_t saved_states = 0;  // "q" without its "Q"
  bool in_text_object = false;     // "BT" without its "ET"
  std::uint64_t marked_sections = 0;  // "BMC" or "BDC" without its "EMC"
  UnfinishedObject unfinished;
  // A stream of the content could not be read to its end: what it leaves open is not
  // known, and viewers stop drawing the page there.
  bool cut_short = false;

  friend bool operator==(const OpenContentState&, const OpenContentState&) = default;
};

// What one content stream does to whatever was open before it: its "Q" beyond its own
// "q" close saved states from before (as far as there are any), and what it opens is
// then open on top. So a stream read once serves every page that lists it.
struct ContentEffect {
  std::uint64_t saved_states_closed = 0;
  std::uint64_t saved_states_opened = 0;
  std::optional<bool> in_text_object;  // after its last "BT" or "ET"; none: as before
  std::uint64_t marked_sections_closed = 0;
  std::uint64_t marked_sections_opened = 0;
  UnfinishedObject ends_inside;
  bool cut_short = false;  // the stream could not be read to its end

  // A stream read after one that ended inside an object is read by viewers inside that
  // object, and not as it was scanned: what is open after it is then unclosable.
  OpenContentState after(const OpenContentState& before) const;
};

class ContentReadAhead;

// What one walk over the pages keeps from page to page: the effects of the content
// streams read so far, by the reference that names each stream (pages that share a
// stream, or a /Contents array that lists it many times, then cost one decode, not one
// per mention), and the decoder whose buffers serve every stream.
struct ContentEffects {
  ContentEffects();
  ~ContentEffects();
  ContentEffects(const ContentEffects&) = delete;
  ContentEffects& operator=(const ContentEffects&) = delete;

  std::map<cos::IndirectId, ContentEffect> by_stream;
  cos::WholeDecoder decoder;
  // Reads the streams of the pages to come on other threads, where started.
  std::unique_ptr<ContentReadAhead> ahead;
};

// The operators of the content, followed from nothing open. Operands, strings, comments,
// dictionaries and inline image data are passed over; a "Q", "ET" or "EMC" with
// nothing open is ignored, as viewers ignore it. Where the content ends inside an
// object is told in ends_inside.
ContentEffect content_effect(std::span<const std::uint8_t> content);
// The same, after `before`.
OpenContentState scan_content(std::span<const std::uint8_t> content, OpenContentState before = {});

// What the content streams of the page on top of the stack leave open, read in their
// order as viewers read them; from a stream that ends inside an object on, the rest are
// read as one piece, since viewers read the streams after it as its continuation. A
// stream that cannot be decoded to its end counts as far as it can be read, and leaves
// the state cut short. Streams named by a reference are looked up in `known` and added
// to it; the walk must not change a stream it has read, nor, reading ahead, one it will
// read.
Result<OpenContentState> page_open_state(cos::Document& document, const PageStack& stack, ContentEffects& known);

// Ends what is open, innermost first: the unfinished object (a line end after a
// backslash, a ")" per open string, ">" for a hex string, "]" for the array, then a line
// end), "ET", an "EMC" per section, a "Q" per state. Nothing at all when nothing is open;
// an unclosable object is refused as unimplemented.
Result<void> write_closing_operators(const OpenContentState& open, ByteSink& sink);

}  // namespace pdfkiln::pdf
