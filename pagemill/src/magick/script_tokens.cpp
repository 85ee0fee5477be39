/*
 * Splits a script into tokens in one pass with a small state machine. The state says whether the
 * scan is between tokens, inside a token, inside a quote or inside a comment. quote remembers
 * which quote mark opened the current quoted piece. at_line_start records whether the previous
 * character was a line feed, so ':' and '@' start comments only at the start of a line.
 * quote_script_token writes the inverse form that the scanner reads back unchanged.
 */
#include "pagemill/src/magick/script_tokens.h"

namespace pagemill::magick {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class State { Between, InToken, InQuote, InComment };

}  // namespace

support::Result<std::vector<std::string>> tokenize_script(std::string_view script) {
  std::vector<std::string> tokens;
  std::string token;
  State state = State::Between;
  char quote = '\0';
  bool at_line_start = true;

  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    // Taken before at_line_start is updated for the next character, so line_start describes the
    // character in c.
    const bool line_start = at_line_start;
    at_line_start = c == '\n';

    if (state == State::InComment) {
      if (c == '\n') state = State::Between;
      continue;
    }
    // Comments start only between tokens, so in a#b the '#' stays part of the token.
    if (state == State::Between && (c == '#' || (line_start && (c == ':' || c == '@')))) {
      state = State::InComment;
      continue;
    }
    if (is_separator(c)) {
      if (state == State::InQuote) {
        token += c;
      } else if (state == State::InToken) {
        tokens.push_back(std::move(token));
        token.clear();
        state = State::Between;
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      if (state != State::InQuote) {
        state = State::InQuote;
        quote = c;
      } else if (c == quote) {
        // A closing quote returns to InToken rather than Between, so a"b c"d gives the single
        // token "ab cd", and "" pushes an empty token at the next separator or at the end.
        state = State::InToken;
      } else {
        token += c;
      }
      continue;
    }
    if (c == '\\') {
      if (state == State::InQuote && quote == '\'') {
        token += c;
        continue;
      }
      if (i + 1 == script.size()) break;  // a lone backslash at the very end is dropped
      const char next = script[++i];
      // The consumed character also decides whether the character after it starts a line.
      at_line_start = next == '\n';
      if (next == '\n') continue;  // line continuation
      if (state == State::Between) state = State::InToken;
      // Inside double quotes a backslash is kept unless it precedes " or \, so "a\nb" keeps both
      // its backslash and its n.
      if (state == State::InQuote && next != '"' && next != '\\') token += '\\';
      token += next;
      continue;
    }
    if (state == State::Between) state = State::InToken;
    token += c;
  }

  if (state == State::InQuote)
    return support::ErrorChain::message("unterminated quote in ImageMagick script");
  // A token still open at the end is pushed; one in the Between state leaves nothing behind.
  if (state == State::InToken) tokens.push_back(std::move(token));
  return tokens;
}

// Always double quotes and escapes only " and \; for example a"b becomes "a\"b". Blanks and line
// feeds need no escape because a quoted piece keeps them.
std::string quote_script_token(std::string_view token) {
  std::string quoted = "\"";
  for (const char c : token) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace pagemill::magick
