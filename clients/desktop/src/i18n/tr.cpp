#include "i18n/tr.hpp"

namespace tegul::i18n {

// The language tables arrive with the localisation; until then every text is
// shown in Portuguese.
std::string tr(std::string_view source) { return std::string(source); }

}  // namespace tegul::i18n
