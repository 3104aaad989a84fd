#pragma once
// A username input as the login form and the account's username form share
// it: the typed name normalised by the username rule, the service's
// suggestions and where the availability check stands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "net/records/account.hpp"

namespace tegul::username {

enum class UsernameStatus : std::uint8_t { Idle, Problem, Checking, Free, Taken, CheckFailed };

struct UsernameField {
  std::string value;
  std::vector<std::string> suggestions;
  UsernameStatus status = UsernameStatus::Idle;
  std::string problem;  // Problem only
  friend bool operator==(const UsernameField&, const UsernameField&) = default;
};

// The answer of an availability check, or the text of why it could not be made.
using UsernameCheckResult = tl::expected<records::UsernameCheck, std::string>;

// The username rule: 3 to 20 of a-z, 0-9, '.' and '_', no dot at either end
// and no two in a row. The broken rule's text, or nothing for a valid name.
std::optional<std::string> username_problem(std::string_view name);

// A username proposal from a display name: accents folded, only a-z, 0-9
// and '_' kept, spaces, '-' and '.' as single dots, at most 20 characters.
std::string suggest_username(std::string_view display_name);

// Stores a typed name: leading '@' dropped, lower case, no spaces; the
// suggestions are cleared and the status set. The name to check when it is
// valid, else nothing.
std::optional<std::string> username_input_changed(UsernameField& field, std::string_view text);

// The field's status line: the problem, "Conferindo…", "@{value} está
// livre." or "@{value} já está em uso."; nothing for Idle and CheckFailed.
std::string username_status_text(const UsernameField& field);

// Applies a check's answer for `name`; an answer for another name than the
// field's value changes nothing.
void username_check_apply(UsernameField& field, std::string_view name, const UsernameCheckResult& result);

}  // namespace tegul::username
