#pragma once
// Texts made below the localisation area (server addresses, the settings
// file) reach the user in the interface language too: the localisation area
// installs its lookup here, and until it does a text stays in Portuguese.
//
// A text with placeholders is translated whole first and filled afterwards.

#include <string>
#include <string_view>

namespace tegul::config {

using Translate = std::string (*)(std::string_view source);

// Installs the lookup (safe from any thread); null puts the Portuguese back.
void set_translate(Translate lookup);
// The Portuguese source text in the interface language.
std::string translate(std::string_view source);

}  // namespace tegul::config
