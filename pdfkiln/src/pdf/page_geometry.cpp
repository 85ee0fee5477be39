/*
 * Reads the page attributes that decide where a stamp lands (inherited values, rotation, user unit
 * and visible box) and turns them into the upright frame a viewer displays. Lookups walk the page
 * stack from the page towards the root, continuing upwards only for the four inheritable keys and
 * treating nulls, and with a resolver dangling references too, as absent. page_upright combines
 * page_visible_box and page_rotation into a matrix that rotates the visible box and moves it to
 * the origin; text_block_matrix places a block in that frame and maps it back through the inverse.
 */
#include "pdfkiln/src/pdf/page_geometry.h"

#include <array>
#include <cmath>

#include "pdfkiln/src/cos/path_read.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kGeometryPathTarget = "pdfkiln::cos::path";

// Readers take a null value, or a reference to nothing, for a key the node does not
// have: an inheritable attribute then comes from further up the tree.
bool holds_value(cos::Resolver& resolver, const cos::Object& value) {
  if (value.is_null()) return false;
  // A direct non-null value holds; a reference counts as none only when it resolves to null, and
  // one that fails to resolve still counts as a value.
  if (!value.as_ref()) return true;
  const auto resolved = resolver.resolve(value);
  return !resolved.ok() || !resolved.value().is_null();
}

// The node whose value for the key the page takes: the page, or for an inheritable key
// the nearest node that holds a value; null when none does. Without a resolver only a
// null written out counts as no value.
const cos::Dictionary* node_with_value(cos::Resolver* resolver, const PageStack& stack, std::string_view key) {
  const bool inheritable = is_inheritable_page_key(key);
  for (auto node = stack.rbegin(); node != stack.rend(); ++node) {
    const cos::Object* value = node->get(key);
    // Without a resolver only a written null is skipped; a reference to nothing still counts.
    if (value != nullptr && (resolver == nullptr ? !value->is_null() : holds_value(*resolver, *value))) return &*node;
    // The first node tried is the page itself, so a non-inheritable key is looked up there only.
    if (!inheritable) break;
  }
  return nullptr;
}

const cos::Object* find_value(cos::Resolver* resolver, const PageStack& stack, std::string_view key) {
  const cos::Dictionary* node = node_with_value(resolver, stack, key);
  if (node == nullptr) return nullptr;
  support::log_trace(kGeometryPathTarget, "looking up /{}", key);
  return node->get(key);
}

struct Rotation {
  double sin;
  double cos;
};

Rotation rotation_of(double degrees) {
  // The angle is negated to rotate by −/Rotate: 90 degrees gives θ = −π/2, so sin is −1 and cos is
  // about 0.
  const double theta = (degrees / -180) * 3.141592653589793;
  return {std::sin(theta), std::cos(theta)};
}

// Maps (x, y) to (c·x − s·y − min_x, s·x + c·y − min_y), so the rotated box starts at the origin;
// for 90 degrees and box [0 0 600 800], min_x is 0 and min_y is −600, giving a displayed box 800
// wide and 600 high.
Matrix upright_matrix(double degrees, const Rectangle& box) {
  const auto [s, c] = rotation_of(degrees);
  const std::array<std::array<double, 2>, 4> corners = {
      {{box.x1, box.y1}, {box.x2, box.y1}, {box.x1, box.y2}, {box.x2, box.y2}}};
  double min_x = INFINITY;
  double min_y = INFINITY;
  for (const auto& [x, y] : corners) {
    min_x = std::fmin(min_x, c * x - s * y);
    min_y = std::fmin(min_y, s * x + c * y);
  }
  return {c, s, -s, c, -min_x, -min_y};
}

}  // namespace

bool is_inheritable_page_key(std::string_view key) {
  return key == "Rotate" || key == "CropBox" || key == "MediaBox" || key == "Resources";
}

cos::Object page_attribute(const PageStack& stack, std::string_view key) {
  // Without a resolver, a reference is returned unresolved and unchecked.
  const cos::Object* value = find_value(nullptr, stack, key);
  return value == nullptr ? cos::Object() : *value;
}

const cos::Object* find_page_attribute(cos::Resolver& resolver, const PageStack& stack, std::string_view key) {
  return find_value(&resolver, stack, key);
}

double page_rotation(cos::Resolver& resolver, const PageStack& stack) {
  const cos::Dictionary* node = node_with_value(&resolver, stack, "Rotate");
  if (node == nullptr) return 0;
  // fmod keeps the sign: 450 becomes 90 and −90 stays −90, then becomes 270 below; 45 and any
  // non-finite value give 0.
  const double degrees = std::fmod(cos::get_f64_at_path(resolver, *node, cos::KeyPath{"Rotate"}).value_or(0), 360.0);
  if (!std::isfinite(degrees) || std::fmod(degrees, 90.0) != 0) return 0;
  return degrees < 0 ? degrees + 360 : degrees;
}

double page_user_unit(cos::Resolver& resolver, const PageStack& stack) {
  // /UserUnit is not inherited: only the page's own dictionary is read.
  if (stack.empty() || !stack.back().contains("UserUnit")) return 1;
  const double unit = cos::get_f64_at_path(resolver, stack.back(), cos::KeyPath{"UserUnit"}).value_or(1);
  return std::isfinite(unit) && unit > 0 ? unit : 1;
}

Result<Rectangle> page_visible_box(cos::Resolver& resolver, const PageStack& stack) {
  const cos::Object* crop_box = find_page_attribute(resolver, stack, "CropBox");
  const cos::Object* media_box = find_page_attribute(resolver, stack, "MediaBox");
  const cos::Object none;
  // A missing media box goes to from_object as Null, so it fails there with the usual null trace.
  auto media = Rectangle::from_object(resolver, media_box == nullptr ? none : *media_box);
  // Most pages have no crop box: their media box shows, and no error need be made for
  // the missing one only to be dropped.
  if (crop_box == nullptr) return media;
  auto crop = Rectangle::from_object(resolver, *crop_box);
  // Either box alone is used when the other cannot be read; when both fail, the media box's error
  // is returned.
  if (!crop.ok()) return media;
  if (!media.ok()) return crop;
  const Rectangle& c = crop.value();
  const Rectangle& m = media.value();
  // The intersection of the two normalised boxes.
  return Rectangle{std::fmax(c.x1, m.x1), std::fmax(c.y1, m.y1), std::fmin(c.x2, m.x2), std::fmin(c.y2, m.y2)};
}

Result<UprightPage> page_upright(cos::Resolver& resolver, const PageStack& stack) {
  const Rectangle visible = TRY(page_visible_box(resolver, stack));
  const Matrix upright = upright_matrix(page_rotation(resolver, stack), visible);
  // box is the visible box through upright, so it starts at the origin.
  return UprightPage{.visible = visible, .upright = upright, .box = visible.transform(upright)};
}

Result<Matrix> text_block_matrix(const UprightPage& page, BlockSize block, bool top, TextAlignment alignment,
                                 double distance, double font_size) {
  const double page_width = page.box.width();
  const double page_height = page.box.height();
  double x = 0;
  // The default branch covers Right and any other alignment: the block ends distance before the
  // right edge.
  switch (alignment) {
    case TextAlignment::Left:
      x = distance;
      break;
    case TextAlignment::Center:
      x = (page_width - block.width) * 0.5;
      break;
    default:
      x = page_width - block.width - distance;
      break;
  }
  // y starts as the block's top edge, then drops by font_size to the first baseline: height 800,
  // distance 20, font size 12 and top give 768.
  double y = top ? page_height - distance : distance + block.height;
  y -= font_size;
  // An upright matrix has determinant −(sin² + cos²), about −1, so its inverse exists.
  const Matrix to_page = TRY(Matrix::inverse(page.upright));
  // The block is moved in the displayed frame first, then mapped back into default user space.
  return Matrix::concat(to_page, Matrix::translate(x, y));
}

}  // namespace pdfkiln::pdf
