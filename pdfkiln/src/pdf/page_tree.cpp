#include "pdfkiln/src/pdf/page_tree.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/path_read.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kTarget = "pdfkiln::pdf";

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

bool is_typed_page(const cos::Dictionary& node) {
  const cos::Object* type = node.get("Type");
  const cos::Name* name = type ? type->as_name() : nullptr;
  return name != nullptr && *name == cos::Name("Page");
}

class PageTreeWalk {
 public:
  PageTreeWalk(cos::Document& document, cos::PathOptions options, const PageOperation& operation)
      : document_(document), options_(options), operation_(operation) {}

  Result<void> visit(const std::optional<cos::Object>& node, PageStack& stack) {
    const std::optional<cos::IndirectId> id = node ? node->as_ref() : std::nullopt;
    if (!id) {
      support::log_error(kTarget, "Expected page tree node to be indirect object, not {}",
                         node ? node->debug() : std::string("None"));
      return invalid_data("page tree node is not an indirect object");
    }
    if (std::find(ancestors_.begin(), ancestors_.end(), *id) != ancestors_.end()) {
      support::log_error(kTarget, "Page tree node {} is its own ancestor", id->text());
      return invalid_data("page tree node " + id->text() + " is its own ancestor");
    }
    if (!reached_.reach(*id)) {
      support::log_error(kTarget, "Page tree node {} is reached a second time: the page tree is not a tree",
                         id->text());
      return invalid_data("page tree node " + id->text() + " is reached a second time: the page tree is not a tree");
    }
    if (ancestors_.size() >= kMaxPageTreeDepth) {
      support::log_error(kTarget, "Page tree is deeper than {} levels", kMaxPageTreeDepth);
      return invalid_data("page tree is deeper than " + std::to_string(kMaxPageTreeDepth) + " levels");
    }
    cos::Object object = TRY(document_.resolve_id(*id));
    cos::Dictionary* dictionary = object.as_dictionary();
    if (dictionary == nullptr) {
      support::log_error(kTarget, "Expected page tree node to be a dictionary, not {}", object.text());
      return invalid_data("page tree node " + id->text() + " is not a dictionary");
    }

    if (support::log_enabled(support::LogLevel::Trace))
      support::log_trace(kTarget, "mutating page node {}", dictionary->text());
    stack.push_back(std::move(*dictionary));
    ancestors_.push_back(*id);
    Result<void> visited = visit_children_or_page(stack);
    ancestors_.pop_back();
    cos::Dictionary node_dictionary = std::move(stack.back());
    stack.pop_back();
    if (!visited.ok()) return visited;
    cos::update_object(document_, *id, cos::Object(std::move(node_dictionary)), options_);
    return {};
  }

 private:
  Result<void> visit_children_or_page(PageStack& stack) {
    // Nearly every node is a page, which has no kids: unless the lookup is to be logged
    // (its trace line, or its failure at debug level), a page is told without it, as the
    // failure's description costs more than the page's other lookups.
    if (!support::log_enabled(support::LogLevel::Debug) && !stack.back().contains("Kids"))
      return operation_(document_, stack);
    const cos::KeyPath kids_path{"Kids"};
    if (support::log_enabled(support::LogLevel::Trace))
      support::log_trace("pdfkiln::cos::path", "looking up {}", kids_path.display());
    auto kids = cos::get_array_at_path(document_, stack.back(), kids_path);
    // A node that says it is a page is one, whatever Kids it also carries: viewers show
    // it as a page, and skipping it would give the next page its number.
    if (!kids.ok() || is_typed_page(stack.back())) return operation_(document_, stack);
    for (const cos::Object& kid : kids.value()) TRY(visit(kid, stack));
    return {};
  }

  cos::Document& document_;
  const cos::PathOptions options_;
  const PageOperation& operation_;
  std::vector<cos::IndirectId> ancestors_;
  ReachedNodes reached_;
};

}  // namespace

Result<void> walk_page_tree(cos::Document& document, const std::optional<cos::Object>& node, PageStack& stack,
                            cos::PathOptions options, const PageOperation& operation) {
  return PageTreeWalk(document, options, operation).visit(node, stack);
}

Result<std::uint64_t> count_page_tree(cos::Document& document) {
  const cos::Object root_value = TRY(cos::get_at_path(document, document.trailer(), {"Root"}));
  const cos::Object catalog = TRY(document.resolve(root_value));
  const cos::Dictionary* root = catalog.as_dictionary();
  const cos::Object* pages = root ? root->get("Pages") : nullptr;
  PageStack stack;
  std::uint64_t count = 0;
  TRY(walk_page_tree(document, pages ? std::optional(*pages) : std::nullopt, stack, cos::PathOptions::none(),
                     [&count](cos::Document&, PageStack&) -> Result<void> {
                       ++count;
                       return {};
                     }));
  return count;
}

}  // namespace pdfkiln::pdf
