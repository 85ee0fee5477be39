#pragma once

#include <ext/stdio_filebuf.h>

#include <iostream>
#include <memory>
#include <string>

namespace Cos {

// A read-write byte stream over a file that it opened and owns. Writes collect in its
// buffer until a flush; destroying the stream writes what is left and closes the file.
class FileStream : public std::iostream {
 public:
  // Creates the file, or empties it when `allow_existing` is set. FileAlreadyExistsError
  // when the path exists and may not be replaced, FileOpenFailedError for any other
  // failure; both carry the path.
  static std::unique_ptr<FileStream> Create(const std::string& utf8_path, bool allow_existing);

  ~FileStream() override;

 private:
  explicit FileStream(int descriptor);

  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace Cos
