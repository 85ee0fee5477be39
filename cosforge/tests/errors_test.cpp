/*
 * Checks the texts and class hierarchy of the library's exceptions. Object errors keep the object
 * they are about and append its dump after a newline. Other errors build a fixed sentence from
 * their arguments. Assertion failures print two lines to stderr and stop the process. The object
 * builders come from the DocTest fixture, and ThrownText runs an action and yields the text of the
 * exception it throws, for comparison with the expected string.
 */
#include "cosforge/src/errors.h"

#include <gtest/gtest.h>

#include <functional>

#include "cosforge/src/cos_assert.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

using testing::ThrownText;

class ErrorsTest : public testing::DocTest {};

TEST_F(ErrorsTest, ObjectErrorsAppendTheDump) {
  const RefCPtr<Obj> type = Name("Type");
  const RefCPtr<Obj> dict = Dict();
  // The key with a space is dumped as /A#20B, and the ")" inside the string below is dumped as \),
  // which is how the dictionary's expected text in the table is reached.
  dict->Set("A B", Int(1));
  dict->Set("S", Str("x)"));
  const RefCPtr<Obj> array = Array();
  array->Append(Int(1));
  array->Append(Real(2.5, "2.5"));
  // The root is object 1, which is why the root dumps as "1 0 R" in the stream case, so this
  // dictionary gets number 2 and the array dumps as [1 2.5 2 0 R].
  array->Append(doc->MakeIndirect(Dict()));
  // The lambdas in this table only run in the loop at the end, after holder has taken the array,
  // so each sees the array already inside a container.
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { type->Get(0u); }, "Expecting an array.\n/Type"},
      {[&] { type->Get("K"); }, "Expecting a dictionary.\n/Type"},
      {[&] { type->GetReaderFactory(); }, "Expecting a stream.\n/Type"},
      {[&] { array->GetInteger(); }, "Expecting integer.\n[1 2.5 2 0 R]"},
      {[&] { dict->GetDouble(); }, "Expecting double.\n<</A#20B 1 /S (x\\))>>"},
      {[&] { type->GetString(); }, "Expecting string.\n/Type"},
      {[&] { Str("s")->GetName(); }, "Expecting name.\n(s)"},
      {[&] { type->GetDict(); }, "This object does not have a dictionary.\n/Type"},
      {[&] { type->GetOffset(); }, "The offset of this object is not tracked.\n/Type"},
      {[&] { type->GetKey(); }, "Cannot get the ObjKey of a direct object.\n/Type"},
      {[&] { array->Get(3u); }, "Index out of range: 3\n[1 2.5 2 0 R]"},
      {[&] { array->Append(array); }, "This object cannot contain itself.\n[1 2.5 2 0 R]"},
      {[&] { Stream(*doc, doc->GetRoot()); }, "A stream's dictionary must be a direct dictionary in the same document.\n1 0 R"},
      {[&] { Array()->Append(array); }, "This direct object already has a container.\n[1 2.5 2 0 R]"},
  };
  // Because holder contains the array, appending it to a fresh array fails on the container rule.
  // Appending the array to itself still reports "cannot contain itself", so that check is made
  // first.
  const RefCPtr<Obj> holder = Array();
  holder->Append(array);
  for (const auto& c : cases) EXPECT_EQ(ThrownText<Error>(c.action), c.text);
}

// A single failing call matches several catch types, because NotArrayError derives from both
// NotContainerError and TypeError.
TEST_F(ErrorsTest, KindsOfObjectErrors) {
  const RefCPtr<Obj> name = Name("N");
  EXPECT_THROW(name->Get(0u), NotArrayError);
  EXPECT_THROW(name->Get(0u), NotContainerError);
  EXPECT_THROW(name->Get(0u), TypeError);
  EXPECT_THROW(name->GetInteger(), NotIntegerError);
  EXPECT_THROW(name->GetKey(), IndirectError);
  try {
    // Set on a name must throw NotDictError; FAIL marks the case where nothing is thrown.
    name->Set("K", Int(1));
    FAIL();
  } catch (const NotDictError& error) {
    const NotDictError copy = error;  // copies share the object
    EXPECT_EQ(copy.Object(), name);
    EXPECT_STREQ(copy.what(), error.what());
  }
}

// These errors carry no object, so their text is only the sentence. File paths with non-ASCII
// bytes are passed through unchanged.
TEST_F(ErrorsTest, OtherErrorsTexts) {
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[] { throw NotImplementedError("Stream::Compare"); },
       "The function Stream::Compare() has not yet been implemented."},
      {[] { throw BadObjectRefError(12, 0); }, "The object ref 12 0 R is not in the xref table."},
      {[] { throw FileAlreadyExistsError("/tmp/Bänd.pdf"); },
       "Cannot create file because it already exists: /tmp/Bänd.pdf"},
      {[] { throw FileOpenFailedError("/tmp/日本/x.pdf"); }, "Error while attempting to open file /tmp/日本/x.pdf"},
      {[] { throw CantAppendStreamError(); }, "The file was opened in read only mode.  It can't be appended."},
      {[] { throw BadStreamError(); }, "The std::ostream passed to the Writer was bad() or failed()."},
      {[] { throw StreamWriteError(); }, "There was an error while writing to the stream."},
  };
  for (const auto& c : cases) EXPECT_EQ(ThrownText<std::exception>(c.action), c.text);
  // StreamWriteError is also catchable as a WriterError.
  EXPECT_THROW(throw StreamWriteError(), WriterError);
}

// Compare on streams, and Clone of a stream or a reference into another document, are not
// implemented. The cross-document cases prefix the function name with "(Across different docs)".
TEST_F(ErrorsTest, NotImplementedTexts) {
  const RefCPtr<Obj> stream = doc->NewStream("data");
  EXPECT_EQ(ThrownText<NotImplementedError>([&] { stream->Compare(*doc->NewStream("other")); }),
            "The function Stream::Compare() has not yet been implemented.");
  const testing::ClosingDoc other;
  EXPECT_EQ(ThrownText<NotImplementedError>([&] { stream->Clone(*other); }),
            "The function (Across different docs) Stream::Clone() has not yet been implemented.");
  EXPECT_EQ(ThrownText<NotImplementedError>([&] { doc->GetRoot()->Clone(*other); }),
            "The function (Across different docs) ObjRef::Clone() has not yet been implemented.");
}

// The regex is anchored at both ends, so stderr must hold exactly the location line and the
// condition line.
TEST(CosAssertDeathTest, WritesTwoLinesAndStops) {
  EXPECT_DEATH(CosAssertFailed("leading >= point_size", "fontsizer.cpp", 42),
               "^Assertion failed in fontsizer.cpp, line 42:\nleading >= point_size\n$");
}

// Dereferencing an empty RefCPtr trips the assertion on m_pt in refcptr.h; the line number is
// matched by [0-9]+ rather than fixed.
TEST(CosAssertDeathTest, NullRefCPtrIsNeverDereferenced) {
  const RefCPtr<Obj> nothing;
  EXPECT_DEATH(nothing->IsNull(), "^Assertion failed in refcptr.h, line [0-9]+:\nm_pt\n$");
}

}  // namespace
}  // namespace Cos
