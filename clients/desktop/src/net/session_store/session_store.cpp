/*
 * Keeps the refresh token and the plug-in secrets in the credential vault, each under a service
 * name and a user name. Reads go through one helper that turns failures into "nothing stored".
 * When the current service has no value, load and get try the legacy service, copy what they find
 * to the current one, and delete the old entry only after that. Writes go to the current service
 * alone.
 */
#include "net/session_store/session_store.hpp"

#include "net/log.hpp"
#include "vault/vault.hpp"

namespace tegul::net {

namespace {

constexpr std::string_view session_target = "tegul::net::session_store";
constexpr std::string_view plugin_target = "tegul::plugins::secrets";
constexpr std::string_view refresh_user = "refresh_token";
// The service names and refresh_user are the keys of entries already in users' vaults. Changing
// one makes the stored values unreachable unless the old name is still read, as the legacy names
// are.
constexpr std::string_view current_service = "tegul";
constexpr std::string_view legacy_service = "ardosia";
constexpr std::string_view plugin_service = "tegul-plugin";
constexpr std::string_view legacy_plugin_service = "ardosia-plugin";

std::optional<std::string> read_entry(plat::vault::Vault& vault, std::string_view service, std::string_view user,
                                      std::string_view target, std::string_view failure) {
  auto got = vault.read(service, user);
  if (!got) {
    // A missing entry is the normal case on a first run, so it is not logged; other errors are,
    // with the target and message of the caller.
    if (got.error() != plat::vault::VaultError::not_found) {
      log::warn(target, failure, {{"error", plat::vault::error_text(got.error())}});
    }
    return std::nullopt;
  }
  // An empty value counts as absent, so an empty current entry also sends load and get on to the
  // legacy service.
  if (got->empty()) return std::nullopt;
  return std::move(*got);
}

}  // namespace

VaultSessionStore::VaultSessionStore(std::shared_ptr<plat::vault::Vault> vault) : vault_(std::move(vault)) {}

std::optional<std::string> session_store_load(plat::vault::Vault& vault, std::string_view service) {
  return read_entry(vault, service, refresh_user, session_target, "não foi possível ler o cofre de credenciais");
}

std::optional<std::string> VaultSessionStore::load() {
  // The current entry wins: once it holds a token, the legacy one is not even read.
  if (auto token = session_store_load(*vault_, current_service)) return token;
  auto legacy = session_store_load(*vault_, legacy_service);
  if (!legacy) return std::nullopt;
  // The legacy entry goes only once the current one holds the token; when
  // the move fails it stays for the next start.
  if (auto moved = vault_->write(current_service, refresh_user, *legacy)) {
    (void)vault_->remove(legacy_service, refresh_user);
  } else {
    log::warn(session_target, "não foi possível gravar no cofre de credenciais",
              {{"error", plat::vault::error_text(moved.error())}});
  }
  // The token is returned even if the move failed, so the session goes on and the next load tries
  // the move again.
  return legacy;
}

void VaultSessionStore::save(std::string_view refresh_token) {
  if (auto done = vault_->write(current_service, refresh_user, refresh_token); !done) {
    log::warn(session_target, "não foi possível gravar no cofre de credenciais",
              {{"error", plat::vault::error_text(done.error())}});
  }
}

void VaultSessionStore::remove() {
  if (auto done = vault_->remove(current_service, refresh_user); !done) {
    log::warn(session_target, "não foi possível apagar do cofre de credenciais",
              {{"error", plat::vault::error_text(done.error())}});
  }
}

PluginSecretStore::PluginSecretStore(std::shared_ptr<plat::vault::Vault> vault) : vault_(std::move(vault)) {}

std::optional<std::string> plugin_secret_read(plat::vault::Vault& vault, std::string_view service,
                                              std::string_view user) {
  return read_entry(vault, service, user, plugin_target, "não foi possível ler um segredo de plugin");
}

// Follows the same path as the token's load, but for one user name at a time, so secrets move over
// one by one as they are asked for.
std::optional<std::string> PluginSecretStore::get(std::string_view user) {
  if (auto value = plugin_secret_read(*vault_, plugin_service, user)) return value;
  auto legacy = plugin_secret_read(*vault_, legacy_plugin_service, user);
  if (!legacy) return std::nullopt;
  set(user, *legacy);
  // set does not tell whether it succeeded, so the new entry is read back first. If that read
  // fails, the legacy entry stays and the next get finds it again.
  if (vault_->read(plugin_service, user)) (void)vault_->remove(legacy_plugin_service, user);
  return legacy;
}

void PluginSecretStore::set(std::string_view user, std::string_view value) {
  if (auto done = vault_->write(plugin_service, user, value); !done) {
    log::warn(plugin_target, "não foi possível gravar um segredo de plugin",
              {{"error", plat::vault::error_text(done.error())}});
  }
}

void PluginSecretStore::remove(std::string_view user) {
  if (auto done = vault_->remove(plugin_service, user); !done) {
    log::warn(plugin_target, "não foi possível apagar um segredo de plugin",
              {{"error", plat::vault::error_text(done.error())}});
  }
}

std::string plugin_secret_user(std::string_view plugin_id, std::string_view field_key) {
  // Encoding the percent sign keeps the result unambiguous: an id "a%3Ab" becomes "a%253Ab", while
  // "a:b" becomes "a%3Ab". Without it both would give the same text.
  auto encode = [](std::string& out, std::string_view part) {
    for (char c : part) {
      if (c == '%') out += "%25";
      else if (c == ':') out += "%3A";
      else out += c;
    }
  };
  std::string user;
  encode(user, plugin_id);
  // This is the only bare colon in the result. The pair "a:b" and "c" gives "a%3Ab:c", the pair
  // "a" and "b:c" gives "a:b%3Ac"; unencoded, both would be "a:b:c".
  user += ':';
  encode(user, field_key);
  return user;
}

}  // namespace tegul::net
