#include "pdfkiln/src/limits.h"
#include "pdfkiln/src/pdf/page_tree.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/path_read.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kPageTreeTarget = "pdfkiln::pdf";

IoError invalid_data(std::string text) { return IoError::with_kind(IoKind::InvalidData, std::move(text)); }

// The nodes a walk has reached. A file numbers its objects densely from 1, so a bit per
// number serves the many thousand pages of a long document without a tree node each;
// a number beyond any real file's, or a generation above 0, goes to a set.
class ReachedNodes {
 public:
  // False when the node was reached before.
  bool reach(cos::IndirectId id) {
    if (id.generation != 0 || id.object >= kMostDenseNumbers) return others_.insert(id).second;
    if (id.object >= dense_.size())
      dense_.resize(std::min(kMostDenseNumbers, std::max<std::uint64_t>(id.object + 1, 2 * dense_.size())));
    if (dense_[id.object]) return false;
    dense_[id.object] = true;
    return true;
  }

 private:
  static constexpr std::uint64_t kMostDenseNumbers = std::uint64_t{1} << 24;  // 2 MiB of bits
  std::vector<bool> dense_;
  std::set<cos::IndirectId> others_;
};

// A node's /Type when it is a name; a node without one is taken for what its place says.
const cos::Name* type_of(const cos::Dictionary& node) {
  const cos::Object* type = node.get("Type");
  return type ? type->as_name() : nullptr;
}

bool is_page(const cos::Name* type) { return type != nullptr && *type == cos::Name("Page"); }

std::string node_text(const std::optional<cos::IndirectId>& id) { return id ? id->text() : "given directly"; }

class PageTreeWalk {
 public:
  PageTreeWalk(cos::Document& document, cos::PathOptions options, const PageOperation& operation)
      : document_(document), options_(options), operation_(operation), catalog_(catalog_id(document)) {}

  Result<void> visit(const std::optional<cos::Object>& node, PageStack& stack) {
    const std::optional<cos::IndirectId> id = node ? node->as_ref() : std::nullopt;
    if (!id) {
      support::log_error(kPageTreeTarget, "Expected page tree node to be indirect object, not {}",
                         node ? node->debug() : std::string("None"));
      return invalid_data("page tree node is not an indirect object");
    }
    if (std::find(ancestors_.begin(), ancestors_.end(), *id) != ancestors_.end()) {
      support::log_error(kPageTreeTarget, "Page tree node {} is its own ancestor", id->text());
      return invalid_data("page tree node " + id->text() + " is its own ancestor");
    }
    if (!reached_.reach(*id)) {
      support::log_error(kPageTreeTarget, "Page tree node {} is reached a second time: the page tree is not a tree",
                         id->text());
      return invalid_data("page tree node " + id->text() + " is reached a second time: the page tree is not a tree");
    }
    if (ancestors_.size() >= limits::kMaxPageTreeDepth) {
      support::log_error(kPageTreeTarget, "Page tree is deeper than {} levels", limits::kMaxPageTreeDepth);
      return invalid_data("page tree is deeper than " + std::to_string(limits::kMaxPageTreeDepth) + " levels");
    }
    // The catalog holds the tree; listed among its own pages it would be changed here
    // and then written back unchanged by whoever walks down from it.
    if (catalog_ == *id) return refuse(*id, "is the catalog, listed as a node of its own page tree");
    cos::Object object = TRY(document_.resolve_id(*id));
    cos::Dictionary* dictionary = object.as_dictionary();
    if (dictionary == nullptr) {
      support::log_error(kPageTreeTarget, "Expected page tree node to be a dictionary, not {}", object.text());
      return invalid_data("page tree node " + id->text() + " is not a dictionary");
    }

    if (support::log_enabled(support::LogLevel::Trace))
      support::log_trace(kPageTreeTarget, "mutating page node {}", dictionary->text());
    stack.push_back(std::move(*dictionary));
    ancestors_.push_back(*id);
    Result<void> visited = visit_children_or_page(id, stack);
    ancestors_.pop_back();
    cos::Dictionary node_dictionary = std::move(stack.back());
    stack.pop_back();
    if (!visited.ok()) return visited;
    cos::update_object(document_, *id, cos::Object(std::move(node_dictionary)), options_);
    return {};
  }

 private:
  static std::optional<cos::IndirectId> catalog_id(const cos::Document& document) {
    const cos::Object* root = document.trailer().get("Root");
    return root ? root->as_ref() : std::nullopt;
  }

  Result<void> refuse(const std::optional<cos::IndirectId>& id, const std::string& why) {
    support::log_error(kPageTreeTarget, "Page tree node {} {}", node_text(id), why);
    return invalid_data("page tree node " + node_text(id) + " " + why);
  }

  Result<void> visit_children_or_page(const std::optional<cos::IndirectId>& id, PageStack& stack) {
    const cos::Name* type = type_of(stack.back());
    // Nearly every node is a page, which has no kids: unless the lookup is to be logged
    // (its trace line, or its failure at debug level), a page is told without it, as the
    // failure's description costs more than the page's other lookups.
    if (!support::log_enabled(support::LogLevel::Debug) && !stack.back().contains("Kids")) return leaf(id, type, stack);
    const cos::KeyPath kids_path{"Kids"};
    if (support::log_enabled(support::LogLevel::Trace))
      support::log_trace("pdfkiln::cos::path", "looking up {}", kids_path.display());
    auto kids = cos::get_array_at_path(document_, stack.back(), kids_path);
    // A node that says it is a page is one, whatever Kids it also carries: viewers show
    // it as a page, and skipping it would give the next page its number.
    if (!kids.ok() || is_page(type)) return leaf(id, type, stack);
    // A Kids array that two nodes share lists its pages twice, also those given directly.
    const std::optional<cos::IndirectId> kids_id = stack.back().get("Kids")->as_ref();
    if (kids_id && !kids.value().empty() && !reached_.reach(*kids_id))
      return refuse(id, "lists the kids of " + kids_id->text() + ", reached a second time: the page tree is not a tree");
    const std::uint64_t pages_before = pages_;
    for (std::size_t index = 0; index < kids.value().size(); ++index) {
      const cos::Object& kid = kids.value()[index];
      if (kid.as_dictionary() != nullptr) {
        TRY(visit_direct_page(*kid.as_dictionary(), index, stack));
      } else {
        TRY(visit(kid, stack));
      }
    }
    return check_count(id, stack.back(), pages_ - pages_before);
  }

  // A node without kids. Readers show it as a page unless it calls itself something
  // else: a Pages node without kids is a blank page to some and no page to others, and
  // whatever else names its type is no page object at all.
  Result<void> leaf(const std::optional<cos::IndirectId>& id, const cos::Name* type, PageStack& stack) {
    if (type == nullptr || is_page(type)) return page(stack);
    if (*type == cos::Name("Pages"))
      return refuse(id, "is a /Pages node without kids, which some readers show as a blank page and others skip");
    return refuse(id, "is a /" + std::string(type->view()) + ", not a page, listed among the pages");
  }

  Result<void> page(PageStack& stack) {
    ++pages_;
    return operation_(document_, stack);
  }

  // Readers find a page by its number through the /Count of the nodes above it: a count
  // other than the pages below the node shows other pages, or none, in the place of
  // those the walk visits.
  Result<void> check_count(const std::optional<cos::IndirectId>& id, const cos::Dictionary& node,
                           std::uint64_t pages) {
    const cos::Object* count = node.get("Count");
    const cos::Object resolved = count ? TRY(document_.resolve(*count)) : cos::Object();
    const std::optional<double> number = resolved.as_number();
    // Every reader passes over a node that neither holds nor counts any page.
    if (number ? *number == static_cast<double>(pages) : pages == 0) return {};
    return refuse(id, "holds " + std::to_string(pages) + (pages == 1 ? " page" : " pages") + " but counts " +
                          (number ? resolved.text() : std::string("none")) + ": readers show other pages than these");
  }

  // A page given directly in its parent's /Kids: readers that take it see it as a page,
  // others not at all. A changed one is stored as an object of its own, and the parent's
  // /Kids refers to it, as every reader expects; an unchanged one stays as it is.
  Result<void> visit_direct_page(const cos::Dictionary& kid, std::size_t index, PageStack& stack) {
    const cos::Name* type = type_of(kid);
    if (!is_page(type) && kid.contains("Kids"))
      return refuse(std::nullopt, "in /Kids holds kids itself: only a page can stand directly among the kids");
    stack.push_back(kid);
    Result<void> visited = leaf(std::nullopt, type, stack);
    cos::Dictionary page_dictionary = std::move(stack.back());
    stack.pop_back();
    if (!visited.ok() || page_dictionary == kid) return visited;
    const cos::IndirectId page_id{document_.new_object_number(), 0};
    cos::update_object(document_, page_id, cos::Object(std::move(page_dictionary)), options_);
    return cos::mutate_at_path(document_, stack.back(), cos::KeyPath{"Kids"}, options_,
                               [&](cos::Document&, cos::Object& kids) -> Result<void> {
                                 cos::Array* array = kids.as_array();
                                 if (array == nullptr || index >= array->size())
                                   return invalid_data("the kids of a page tree node changed during the walk");
                                 (*array)[index] = cos::Object(page_id);
                                 return {};
                               });
  }

  cos::Document& document_;
  const cos::PathOptions options_;
  const PageOperation& operation_;
  const std::optional<cos::IndirectId> catalog_;
  std::vector<cos::IndirectId> ancestors_;
  ReachedNodes reached_;
  std::uint64_t pages_ = 0;
};

}  // namespace

Result<void> walk_page_tree(cos::Document& document, const std::optional<cos::Object>& node, PageStack& stack,
                            cos::PathOptions options, const PageOperation& operation) {
  return PageTreeWalk(document, options, operation).visit(node, stack);
}

Result<void> visit_catalog_pages(cos::Document& document, const PageOperation& operation) {
  const cos::Object root_value = TRY(cos::get_at_path(document, document.trailer(), {"Root"}));
  const cos::Object catalog = TRY(document.resolve(root_value));
  const cos::Dictionary* root = catalog.as_dictionary();
  const cos::Object* pages = root ? root->get("Pages") : nullptr;
  PageStack stack;
  return walk_page_tree(document, pages ? std::optional(*pages) : std::nullopt, stack, cos::PathOptions::none(),
                        operation);
}

Result<std::uint64_t> count_page_tree(cos::Document& document) {
  std::uint64_t count = 0;
  TRY(visit_catalog_pages(document, [&count](cos::Document&, PageStack&) -> Result<void> {
    ++count;
    return {};
  }));
  return count;
}

}  // namespace pdfkiln::pdf
