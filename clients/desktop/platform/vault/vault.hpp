#pragma once
// The credential vault: small secrets of the signed-in user, addressed by a
// service text and a user text. On Linux the Secret Service keeps them; a
// missing or locked vault is an error, never a file in the clear. The calls
// block, so callers run them on the blocking pool.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace plat::vault {

enum class VaultError {
    not_found,   // no such entry
    unavailable, // no vault answers (no Secret Service, or it is locked)
    denied,      // the vault refused access
    too_large,   // the secret is longer than an entry may hold
    failed,      // anything else
};

// The short Portuguese sentence of an error (a translation key).
std::string_view error_text(VaultError error);

// An entry holds at most this many UTF-16 code units, the limit of the Windows
// credential vault, so entries stay the same wherever they are kept.
inline constexpr std::size_t max_secret_units = 1280;

// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16_units(std::string_view text);

class Vault {
public:
    virtual ~Vault() = default;
    // The stored text, or not_found.
    virtual tl::expected<std::string, VaultError> read(std::string_view service, std::string_view user) = 0;
    // Creates or replaces the entry. A refused write leaves the old entry.
    virtual tl::expected<void, VaultError> write(std::string_view service, std::string_view user,
                                                 std::string_view secret) = 0;
    // Removes the entry; removing a missing entry succeeds.
    virtual tl::expected<void, VaultError> remove(std::string_view service, std::string_view user) = 0;
};

// An in-memory vault for tests. `fail_with` makes every call fail, as a
// missing or broken vault would.
class MemoryVault final : public Vault {
public:
    MemoryVault();
    ~MemoryVault() override;
    tl::expected<std::string, VaultError> read(std::string_view service, std::string_view user) override;
    tl::expected<void, VaultError> write(std::string_view service, std::string_view user,
                                         std::string_view secret) override;
    tl::expected<void, VaultError> remove(std::string_view service, std::string_view user) override;

    void fail_with(std::optional<VaultError> error);
    std::size_t size() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The user's system vault: the Secret Service, never a file in the clear.
// Calls may come from any thread; they reach the service one at a time, and
// each ends within its bound (30 s by default, and a moment to wind down),
// a prompt nobody answers being dismissed then and the call answering
// `unavailable`.
std::unique_ptr<Vault> make_system_vault();
std::unique_ptr<Vault> make_system_vault(std::chrono::milliseconds bound);

} // namespace plat::vault
