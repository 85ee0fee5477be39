#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace test_support {

// What `read` takes from the exception that `action` throws as `E` (by default a copy
// of it); none, and a failed test, when the action throws nothing.
template <class E, class Action, class Read = std::identity>
std::optional<std::decay_t<std::invoke_result_t<Read, const E&>>> Thrown(Action action, Read read = {}) {
  try {
    action();
  } catch (const E& error) {
    return std::invoke(read, error);
  }
  ADD_FAILURE() << "nothing thrown";
  return std::nullopt;
}

// The text of the exception that `action` throws as `E`; empty when it throws nothing.
template <class E, class Action>
std::string ThrownText(Action action) {
  return Thrown<E>(std::move(action), [](const E& error) { return std::string(error.what()); }).value_or("");
}

}  // namespace test_support
