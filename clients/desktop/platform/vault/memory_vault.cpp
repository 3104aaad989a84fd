/*
 * Keeps secrets in a map in this process, with one mutex guarding both the entries and an optional
 * forced failure. While a failure is set, reads, writes and removals return it before looking at
 * anything else. The error texts and the UTF-16 length count defined here also serve callers
 * outside this class.
 */
#include <map>
#include <mutex>

#include "vault/vault.hpp"

namespace plat::vault {

std::string_view error_text(VaultError error) {
    switch (error) {
    case VaultError::not_found:
        return "Nada guardado no cofre de credenciais.";
    case VaultError::unavailable:
        return "O cofre de credenciais não está disponível.";
    case VaultError::denied:
        return "O cofre de credenciais recusou o acesso.";
    case VaultError::too_large:
        return "O segredo é grande demais para o cofre de credenciais.";
    case VaultError::failed:
        break;
    }
    // Reached by `failed` and by a value outside the enumerators.
    return "O cofre de credenciais falhou.";
}

// Counts from lead bytes alone: "aç😀" is 1 + 2 + 4 bytes and gives 1 + 1 + 2 = 4 units.
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) {
            continue; // continuation byte
        }
        units += c >= 0xF0 ? 2 : 1; // four-byte sequences need a surrogate pair
    }
    return units;
}

struct MemoryVault::State {
    mutable std::mutex lock;
    // Keyed by service, then user, as two strings, so ("ab", "c") and ("a", "bc") stay separate
    // entries.
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> entries;
    std::optional<VaultError> failure;
};

MemoryVault::MemoryVault() : state_(std::make_unique<State>()) {}
// Defaulted here because deleting `state_` needs the complete State.
MemoryVault::~MemoryVault() = default;

tl::expected<std::string, VaultError> MemoryVault::read(std::string_view service, std::string_view user) {
    std::lock_guard guard(state_->lock);
    if (state_->failure) {
        return tl::unexpected(*state_->failure);
    }
    auto it = state_->entries.find(std::pair{std::string(service), std::string(user)});
    if (it == state_->entries.end()) {
        return tl::unexpected(VaultError::not_found);
    }
    return it->second;
}

tl::expected<void, VaultError> MemoryVault::write(std::string_view service, std::string_view user,
                                                  std::string_view secret) {
    std::lock_guard guard(state_->lock);
    if (state_->failure) {
        return tl::unexpected(*state_->failure);
    }
    // A secret of exactly the limit is accepted; a refused one leaves the earlier entry as it was.
    if (utf16_units(secret) > max_secret_units) {
        return tl::unexpected(VaultError::too_large);
    }
    state_->entries[std::pair{std::string(service), std::string(user)}] = std::string(secret);
    return {};
}

tl::expected<void, VaultError> MemoryVault::remove(std::string_view service, std::string_view user) {
    std::lock_guard guard(state_->lock);
    if (state_->failure) {
        return tl::unexpected(*state_->failure);
    }
    // Removing an absent entry counts as success.
    state_->entries.erase(std::pair{std::string(service), std::string(user)});
    return {};
}

// Passing nullopt ends the failure; the entries were kept meanwhile and can be read again.
void MemoryVault::fail_with(std::optional<VaultError> error) {
    std::lock_guard guard(state_->lock);
    state_->failure = error;
}

std::size_t MemoryVault::size() const {
    std::lock_guard guard(state_->lock);
    return state_->entries.size();
}

} // namespace plat::vault
