// Every text the code passes to tr as a literal, and every message the service
// answers with, must be a key of every shipped table, and every translation
// must keep its key's placeholders. A shipped language without its table file
// fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "i18n/language.hpp"
#include "i18n/tables.hpp"
#include "models/unicode.hpp"

namespace tegul::i18n {
namespace {

namespace fs = std::filesystem;

fs::path source_dir() {
  const char* dir = std::getenv("TEGUL_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(TEGUL_SOURCE_ROOT);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The C++ string literal at `text[pos]` (just after its opening quote),
// unescaped and joined with the literals that follow it, as the compiler
// joins adjacent literals.
std::string read_literal(const std::string& text, std::size_t pos) {
  std::string out;
  for (;;) {
    for (; pos < text.size() && text[pos] != '"'; ++pos) {
      if (text[pos] == '\\' && pos + 1 < text.size()) {
        char c = text[++pos];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        out += text[pos];
      }
    }
    std::size_t next = text.find_first_not_of(" \t\r\n", pos + 1);
    if (next == std::string::npos || text[next] != '"') return out;
    pos = next + 1;
  }
}

// The literal keys of tr, tr_view and tr_with_context calls in the client's
// and the shared library's sources (tests left out: they use fixture texts).
std::set<std::string> literal_keys() {
  static const std::regex call(R"(\b(tr|tr_view|tr_with_context)\(\s*")");
  std::set<std::string> keys;
  for (const char* root : {"clients/desktop/src", "server/shared/src"}) {
    fs::path dir = source_dir() / root;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
      if (p.string().find("/tests/") != std::string::npos || p.string().find("/bench/") != std::string::npos) continue;
      std::string text = read_file(p);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        keys.insert(read_literal(text, static_cast<std::size_t>(it->position() + it->length())));
      }
    }
  }
  return keys;
}

// Texts that reach tr from tables rather than literals: the languages'
// Portuguese names and the emoji groups' names.
std::set<std::string> table_keys() {
  std::set<std::string> keys;
  for (std::size_t l = 0; l < language_count; ++l) keys.emplace(portuguese_name(static_cast<Language>(l)));
  std::istringstream catalogue(read_file(source_dir() / "clients/desktop/src/emoji/data/catalogue.tsv"));
  for (std::string line; std::getline(catalogue, line);) {
    if (line.starts_with('@')) keys.insert(line.substr(1, line.find('\t') - 1));
  }
  return keys;
}

// Messages the service answers with, in Portuguese; translate_server_text
// shows them in the interface language only when the tables hold them whole.
const std::set<std::string> service_texts = {
    "E-mail ou senha incorretos.",
    "Erro interno.",
    "Esse arquivo não é uma imagem nem um vídeo.",
    "Falta o texto.",
    "Mensagem não encontrada.",
    "Não autorizado.",
    "Sessão inválida.",
    "Só quem escreveu pode apagar.",
    "Só quem escreveu pode editar.",
    "Usuário não encontrado.",
};

// The names between braces, as fill_placeholders reads them.
std::set<std::string> placeholders(std::string_view text) {
  std::set<std::string> names;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open)) {
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace(text.substr(open, close - open + 1));
    open = close + 1;
  }
  return names;
}

class ShippedTable : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedTable, HoldsEveryKeyWithItsPlaceholders) {
  fs::path file = source_dir() / "clients/desktop/src/i18n/tables" / (std::string(GetParam()) + ".json");
  ASSERT_TRUE(fs::exists(file)) << file << " is missing: every interface language ships its table";
  auto table = json_read_translation_map(read_file(file));
  ASSERT_TRUE(table) << table.error().text();
  for (const auto& [key, value] : *table) {
    EXPECT_FALSE(models::is_blank(value)) << "blank translation of \"" << key << "\"";
    EXPECT_EQ(placeholders(key), placeholders(value)) << "\"" << key << "\" -> \"" << value << "\"";
  }
  std::set<std::string> keys = literal_keys();
  EXPECT_FALSE(keys.empty());
  keys.merge(table_keys());
  keys.insert(service_texts.begin(), service_texts.end());
  for (const std::string& key : keys) EXPECT_TRUE(table->contains(key)) << "missing \"" << key << "\"";
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedTable, ::testing::Values("en", "es", "ja", "ru", "de", "fr"));

TEST(LiteralKeys, FoundInTheSources) {
  std::set<std::string> keys = literal_keys();
  EXPECT_TRUE(keys.contains("Tradução recusada ({status}): {detail}"));
  EXPECT_TRUE(keys.contains("{nome} saiu do grupo."));
  std::set<std::string> from_tables = table_keys();
  EXPECT_TRUE(from_tables.contains("Japonês"));
  EXPECT_TRUE(from_tables.contains("Carinhas e emoções"));
  EXPECT_EQ(from_tables.size(), 7u + 9u);
}

}  // namespace
}  // namespace tegul::i18n
