#pragma once
// What a theme check gave, written for tables of cases: "ok", the code's
// name, or the name, a blank and the carried text ("invalid_field name").

#include <string>

#include <tl/expected.hpp>

#include "theme/errors.hpp"

namespace tegul::theme::testing {

template <typename T>
std::string outcome(const tl::expected<T, ThemePackageError>& result) {
    if (result) return "ok";
    std::string text(theme_package_code_name(result.error().code));
    if (!result.error().text_value().empty()) {
        text += ' ';
        text += result.error().text_value();
    }
    return text;
}

}  // namespace tegul::theme::testing
