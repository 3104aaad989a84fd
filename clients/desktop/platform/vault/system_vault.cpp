#include <QEventLoop>
#include <QString>

#include <qt6keychain/keychain.h>

#include "vault/vault.hpp"

namespace plat::vault {
namespace {

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

VaultError from_keychain(QKeychain::Error error) {
    switch (error) {
    case QKeychain::EntryNotFound:
        return VaultError::not_found;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return VaultError::denied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return VaultError::unavailable;
    default:
        return VaultError::failed;
    }
}

// Runs one keychain job to its end on the calling thread.
template <typename Job>
QKeychain::Error run(Job &job, std::string_view user) {
    job.setAutoDelete(false);
    // Never fall back to a plain-text file: no vault is an error.
    job.setInsecureFallback(false);
    job.setKey(qtext(user));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error();
}

class SecretServiceVault final : public Vault {
public:
    tl::expected<std::string, VaultError> read(std::string_view service, std::string_view user) override {
        QKeychain::ReadPasswordJob job(qtext(service));
        if (auto error = run(job, user); error != QKeychain::NoError) {
            return tl::unexpected(from_keychain(error));
        }
        return job.textData().toStdString();
    }

    tl::expected<void, VaultError> write(std::string_view service, std::string_view user,
                                         std::string_view secret) override {
        if (utf16_units(secret) > max_secret_units) {
            return tl::unexpected(VaultError::too_large);
        }
        QKeychain::WritePasswordJob job(qtext(service));
        job.setTextData(qtext(secret));
        if (auto error = run(job, user); error != QKeychain::NoError) {
            return tl::unexpected(from_keychain(error));
        }
        return {};
    }

    tl::expected<void, VaultError> remove(std::string_view service, std::string_view user) override {
        QKeychain::DeletePasswordJob job(qtext(service));
        auto error = run(job, user);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
            return tl::unexpected(from_keychain(error));
        }
        return {};
    }
};

} // namespace

std::unique_ptr<Vault> make_system_vault() { return std::make_unique<SecretServiceVault>(); }

} // namespace plat::vault
