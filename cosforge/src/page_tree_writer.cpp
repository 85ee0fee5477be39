/*
 * Builds the page tree level by level as pages arrive: Add fills the leaf node, and WithRoom
 * renews a full node after Close has hung it under the level above and written it, recursing
 * upward and adding a new top level when the top fills. Finish closes every open node below the
 * top and gives the top its total count.
 */
#include "cosforge/src/page_tree_writer.h"

#include "cosforge/src/cos_assert.h"

namespace Cos {

PageTreeWriter::PageTreeWriter(Doc& doc, std::string_view header, std::uint32_t fanout)
    : doc_(doc), header_(header), fanout_(fanout) {
  COS_ASSERT(fanout_ >= 2);
  levels_.push_back(NewNode());
  doc_.GetRoot()->Set("Pages", levels_.front().dict);
}

PageTreeWriter::Node PageTreeWriter::NewNode() {
  Node node{doc_.MakeIndirect(doc_.NewDict()), doc_.NewArray(), 0};
  node.dict->Set("Type", doc_.NewName("Pages"));
  node.dict->Set("Kids", node.kids);
  return node;
}

PageTreeWriter::Node& PageTreeWriter::WithRoom(std::size_t level) {
  // With fanout 2, the third page finds the leaf full; closing it asks for level 1, which is made
  // here and becomes the catalog's /Pages.
  if (level == levels_.size()) {
    levels_.push_back(NewNode());
    doc_.GetRoot()->Set("Pages", levels_.back().dict);
  } else if (levels_[level].kids->Size() == fanout_) {
    Close(level);
    levels_[level] = NewNode();
  }
  return levels_[level];
}

void PageTreeWriter::Close(std::size_t level) {
  // Copied: making room above may add a level and move the vector's nodes.
  const Node node = levels_[level];
  Node& parent = WithRoom(level + 1);
  parent.kids->Append(node.dict);
  parent.count += node.count;
  node.dict->Set("Parent", parent.dict);
  node.dict->Set("Count", doc_.NewCount(node.count));
  doc_.WriteNow(node.dict, header_);
}

void PageTreeWriter::Add(const RefCPtr<Obj>& page) {
  Node& leaf = WithRoom(0);
  leaf.kids->Append(page);
  page->Set("Parent", leaf.dict);
  ++leaf.count;  // the levels above count it when the leaf closes
}

void PageTreeWriter::Finish() {
  for (std::size_t level = 0; level + 1 < levels_.size(); ++level) Close(level);
  levels_.back().dict->Set("Count", doc_.NewCount(levels_.back().count));
}

}  // namespace Cos
