#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "pdfkiln/src/byteio.h"

namespace pdfkiln::cos {

// The holder of a document's file. Whoever reads or writes the file takes it out under
// a name and puts it back; taking twice, or refilling what was not taken, is a bug in
// the library and stops the program with the name of the earlier taker.
class ReadWriteSeekBox {
 public:
  ReadWriteSeekBox() = default;  // Empty
  explicit ReadWriteSeekBox(std::unique_ptr<ReadWriteSeek> source);

  std::unique_ptr<ReadWriteSeek> take(std::string_view taker);
  void refill(std::unique_ptr<ReadWriteSeek> source);
  // Puts another file in place of the one held (the held one is closed).
  void replace(std::unique_ptr<ReadWriteSeek> source);
  // Closes the file held; the box is Empty afterwards.
  void clear();

  bool is_empty() const { return std::holds_alternative<std::monostate>(state_); }
  bool is_full() const { return std::holds_alternative<std::unique_ptr<ReadWriteSeek>>(state_); }

  // The file out of the box for one scope; it goes back on every path.
  class Loan {
   public:
    Loan(ReadWriteSeekBox& box, std::string_view taker) : box_(box), file_(box.take(taker)) {}
    ~Loan() { box_.refill(std::move(file_)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ReadWriteSeek& file() { return *file_; }

   private:
    ReadWriteSeekBox& box_;
    std::unique_ptr<ReadWriteSeek> file_;
  };

 private:
  struct Taken {
    std::string taker;
  };
  std::variant<std::monostate, std::unique_ptr<ReadWriteSeek>, Taken> state_;
};

}  // namespace pdfkiln::cos
