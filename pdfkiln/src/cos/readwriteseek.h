#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/io/fileblocks.h"

namespace pdfkiln::cos {

// The holder of a document's file. Whoever reads or writes the file takes it out under
// a name and puts it back; taking twice, or refilling what was not taken, is a bug in
// the library and stops the program with the name of the earlier taker. Reads that only
// read share the blocks of the file read before; any other taking, which may change the
// file, drops them.
class ReadWriteSeekBox {
 public:
  // A taker's name, always a literal: it is kept as it stands, so that the many reads of
  // a long document cost no copy of it.
  class TakerName {
   public:
    consteval TakerName(const char* name) : name_(name) {}  // NOLINT(google-explicit-constructor)
    std::string_view text() const { return name_; }

   private:
    const char* name_;
  };

  ReadWriteSeekBox() = default;  // Empty
  explicit ReadWriteSeekBox(std::unique_ptr<ReadWriteSeek> source);

  std::unique_ptr<ReadWriteSeek> take(TakerName taker);
  void refill(std::unique_ptr<ReadWriteSeek> source);
  // Puts another file in place of the one held (the held one is closed).
  void replace(std::unique_ptr<ReadWriteSeek> source);
  // Closes the file held; the box is Empty afterwards.
  void clear();

  bool is_empty() const { return std::holds_alternative<std::monostate>(state_); }
  bool is_full() const { return std::holds_alternative<std::unique_ptr<ReadWriteSeek>>(state_); }

  // The file out of the box for one scope, read through the shared blocks; it goes back
  // on every path.
  class ReadLoan {
   public:
    ReadLoan(ReadWriteSeekBox& box, TakerName taker)
        : box_(box), file_(box.take_to_read(taker)), reader_(*file_, box.blocks_) {}
    ~ReadLoan() { box_.refill(std::move(file_)); }
    ReadLoan(const ReadLoan&) = delete;
    ReadLoan& operator=(const ReadLoan&) = delete;
    SeekReader& reader() { return reader_; }

   private:
    ReadWriteSeekBox& box_;
    std::unique_ptr<ReadWriteSeek> file_;
    BlockReader reader_;
  };

  // The file out of the box for one scope; it goes back on every path.
  class Loan {
   public:
    Loan(ReadWriteSeekBox& box, TakerName taker) : box_(box), file_(box.take(taker)) {}
    ~Loan() { box_.refill(std::move(file_)); }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ReadWriteSeek& file() { return *file_; }

   private:
    ReadWriteSeekBox& box_;
    std::unique_ptr<ReadWriteSeek> file_;
  };

 private:
  std::unique_ptr<ReadWriteSeek> take_to_read(TakerName taker);

  struct Taken {
    TakerName taker;
  };
  std::variant<std::monostate, std::unique_ptr<ReadWriteSeek>, Taken> state_;
  FileBlocks blocks_;
};

}  // namespace pdfkiln::cos
