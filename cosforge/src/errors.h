#pragma once

// Every failure of the Cos library is a TextException with a fixed English text. An error
// about one object carries it and shows its dump after the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "cosforge/src/refcptr.h"
#include "support/src/text_exception.h"

namespace Cos {

class Obj;

// An exception that shows the text it was made with; the base of the library's own.
class TextException : public support::TextException {
 public:
  using support::TextException::TextException;
};

// An error about one object: its text, a line feed and the object's dump.
class Error : public TextException {
 public:
  Error(const Error&);
  Error& operator=(const Error&);
  ~Error() override;

  const RefCPtr<const Obj>& Object() const { return object_; }

 protected:
  Error(RefCPtr<const Obj> object, std::string_view text);
  struct WholeMessage {};
  Error(RefCPtr<const Obj> object, std::string message, WholeMessage);

 private:
  RefCPtr<const Obj> object_;
};

// An object of the wrong kind was asked.
class TypeError : public Error {
 protected:
  using Error::Error;
};

#define COS_OBJECT_ERROR(Name, Base)                 \
  class Name : public Base {                         \
   public:                                           \
    explicit Name(RefCPtr<const Obj> object);        \
  }

COS_OBJECT_ERROR(NoOffsetError, TypeError);
COS_OBJECT_ERROR(NoDictError, TypeError);
COS_OBJECT_ERROR(BadStreamDictError, TypeError);
COS_OBJECT_ERROR(NotIntegerError, TypeError);
COS_OBJECT_ERROR(NotDoubleError, TypeError);
COS_OBJECT_ERROR(NotStringError, TypeError);
COS_OBJECT_ERROR(NotNameError, TypeError);

// The kinds that hold other objects; each subclass names the one it expected.
class NotContainerError : public TypeError {
 protected:
  using TypeError::TypeError;
};

COS_OBJECT_ERROR(NotArrayError, NotContainerError);
COS_OBJECT_ERROR(NotDictError, NotContainerError);
COS_OBJECT_ERROR(NotStreamError, NotContainerError);

COS_OBJECT_ERROR(ContainSelfError, Error);
COS_OBJECT_ERROR(AlreadyContainedError, Error);
COS_OBJECT_ERROR(IndirectError, Error);
COS_OBJECT_ERROR(DocMismatchError, Error);

#undef COS_OBJECT_ERROR

// "Index out of range: <index>", then the dump.
class IndexError : public Error {
 public:
  IndexError(RefCPtr<const Obj> object, std::uint32_t index);
};

// "The function <name>() has not yet been implemented."
class NotImplementedError : public TextException {
 public:
  explicit NotImplementedError(std::string_view function);
};

// "The object ref 12 0 R is not in the xref table."
class BadObjectRefError : public TextException {
 public:
  BadObjectRefError(std::uint32_t number, std::uint32_t generation);
};

class FileAlreadyExistsError : public TextException {
 public:
  explicit FileAlreadyExistsError(std::string_view utf8_path);
};

class FileOpenFailedError : public TextException {
 public:
  explicit FileOpenFailedError(std::string_view utf8_path);
};

class CantAppendStreamError : public TextException {
 public:
  CantAppendStreamError();
};

class WriterError : public TextException {
 protected:
  using TextException::TextException;
};

class BadStreamError : public WriterError {
 public:
  BadStreamError();
};

class StreamWriteError : public WriterError {
 public:
  StreamWriteError();
};

class FileTooLargeError : public WriterError {
 public:
  FileTooLargeError();
};

// "Object number <n> out of range <size>".
class XRefTableException : public TextException {
 public:
  using TextException::TextException;
};

}  // namespace Cos
