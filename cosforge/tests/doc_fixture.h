/*
 * Test helpers: ClosingDoc owns a document and closes it when destroyed, and DocTest gives each
 * test a fresh document and short makers for objects of each kind.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cosforge/src/array.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/literal.h"
#include "cosforge/src/objref.h"
#include "cosforge/src/stream.h"
#include "test_support/thrown.h"

namespace Cos::testing {

// Closes a document when the test ends, so that it and its objects are freed.
class ClosingDoc {
 public:
  ClosingDoc() : doc_(Doc::New()) {}
  explicit ClosingDoc(RefCPtr<Doc> doc) : doc_(std::move(doc)) {}
  // Close runs even when a test fails by throwing; copying is deleted, so each document is closed
  // exactly once.
  ~ClosingDoc() { doc_->Close(); }
  ClosingDoc(const ClosingDoc&) = delete;
  ClosingDoc& operator=(const ClosingDoc&) = delete;

  Doc& operator*() const { return *doc_; }
  Doc* operator->() const { return doc_.get(); }

 private:
  RefCPtr<Doc> doc_;
};

class DocTest : public ::testing::Test {
 protected:
  RefCPtr<Obj> Dict() { return RefCPtr<Obj>(new DictBase(*doc)); }
  RefCPtr<Obj> Array() { return doc->NewArray(); }
  RefCPtr<Obj> Int(std::int32_t value) { return doc->NewInteger(value); }
  // Keeps the caller's text alongside the value, so a test can choose how the number is written.
  RefCPtr<Obj> Real(double value, std::string text) {
    return RefCPtr<Obj>(new Number(*doc, value, std::move(text)));
  }
  RefCPtr<Obj> Name(std::string_view bytes) { return doc->NewName(bytes); }
  RefCPtr<Obj> Str(std::string_view bytes) { return doc->NewString(bytes); }
  RefCPtr<Obj> Null() { return RefCPtr<Obj>(new Cos::Null(*doc)); }

  // A member, so each test instance gets its own new document.
  ClosingDoc doc;
};

using test_support::ThrownText;

}  // namespace Cos::testing
