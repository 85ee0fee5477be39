#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cosforge/src/doc.h"

namespace Cos {

// A document's page tree, built while its pages go to the file one by one. A node holds
// at most `fanout` kids; once the next page finds a node full, that node is written at
// once under a node of the next level up, so that memory holds one open node per level
// whatever the number of pages. The catalog's /Pages always names the top node, which
// stays in memory for the document's Save. A document of up to `fanout` pages has a
// single node, as a tree built in memory would.
class PageTreeWriter {
 public:
  static constexpr std::uint32_t kFanout = 1024;

  // Makes the first node and names it in the catalog. `header` starts the file when a
  // node is the first object written (see Doc::WriteNow).
  PageTreeWriter(Doc& doc, std::string_view header, std::uint32_t fanout = kFanout);

  // Appends the indirect `page` as the next page and sets its /Parent.
  void Add(const RefCPtr<Obj>& page);
  // Writes every node but the top one, each with its /Count and /Parent, and sets the
  // top one's /Count. Add must not be called afterwards.
  void Finish();

 private:
  struct Node {
    RefCPtr<Obj> dict;  // a reference to the indirect dictionary
    RefCPtr<Obj> kids;
    std::uint64_t count = 0;
  };

  Node NewNode();
  // The open node of `level` with room for one more kid, made or renewed as needed.
  Node& WithRoom(std::size_t level);
  // Hangs the open node of `level` under the level above and writes it.
  void Close(std::size_t level);

  Doc& doc_;
  std::string header_;
  std::uint32_t fanout_;
  std::vector<Node> levels_;  // the open node of each level, the pages' own first
};

}  // namespace Cos
