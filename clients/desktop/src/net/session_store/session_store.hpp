#pragma once
// The stores of secrets kept between runs in the user's credential vault: the
// session's refresh token, and the plug-ins' secret field values. Neither
// reports a failure to its caller: a failed read counts as nothing stored, a
// failed write or deletion is dropped, and both are logged at warn level.
// Values that earlier releases left under an older service name are moved to
// the current entry when first read. The calls block.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat::vault {
class Vault;
}

namespace tegul::net {

class SessionStore {
 public:
  virtual ~SessionStore() = default;
  virtual std::optional<std::string> load() = 0;
  virtual void save(std::string_view refresh_token) = 0;
  virtual void remove() = 0;
};

// The refresh token in the vault entry ("tegul", "refresh_token").
class VaultSessionStore final : public SessionStore {
 public:
  explicit VaultSessionStore(std::shared_ptr<plat::vault::Vault> vault);
  std::optional<std::string> load() override;
  void save(std::string_view refresh_token) override;
  void remove() override;

 private:
  std::shared_ptr<plat::vault::Vault> vault_;
};

// One refresh-token entry (current or legacy); nothing when absent, empty or unreadable.
std::optional<std::string> session_store_load(plat::vault::Vault& vault, std::string_view service);

// The plug-in secrets, entries ("tegul-plugin", user).
class PluginSecretStore {
 public:
  explicit PluginSecretStore(std::shared_ptr<plat::vault::Vault> vault);
  std::optional<std::string> get(std::string_view user);
  void set(std::string_view user, std::string_view value);
  void remove(std::string_view user);

 private:
  std::shared_ptr<plat::vault::Vault> vault_;
};

// One plug-in entry of a service; nothing when absent, empty or unreadable.
std::optional<std::string> plugin_secret_read(plat::vault::Vault& vault, std::string_view service,
                                              std::string_view user);

// The user text of a plug-in secret: the plug-in id, ":", the field key. A
// colon or percent sign inside either part is percent-encoded, so two
// plug-ins can never name the same entry; plain ids keep their old form.
std::string plugin_secret_user(std::string_view plugin_id, std::string_view field_key);

}  // namespace tegul::net
