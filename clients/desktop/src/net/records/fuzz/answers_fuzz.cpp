// The other answers of the service: the first byte picks the record type,
// the rest is its text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/records/account.hpp"
#include "net/records/answers.hpp"
#include "net/records/call.hpp"
#include "net/records/catalog.hpp"
#include "net/records/channel.hpp"
#include "net/records/gateway.hpp"
#include "net/records/guild.hpp"
#include "net/records/lists.hpp"
#include "net/records/user.hpp"
#include "record_check.hpp"

namespace records = tegul::records;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  switch (data[0] % 16) {
    case 0: fuzz::check_record<records::AuthResponse>(text); break;
    case 1: fuzz::check_record<records::SessionInfo>(text); break;
    case 2: fuzz::check_record<records::InvitePreview>(text); break;
    case 3: fuzz::check_record<records::CallJoin>(text); break;
    case 4: fuzz::check_record<records::VoiceSnapshot>(text); break;
    case 5: fuzz::check_record<records::UpdateManifest>(text); break;
    case 6: fuzz::check_record<records::CatalogResponse>(text); break;
    case 7: fuzz::check_record<records::GifResponse>(text); break;
    case 8: fuzz::check_record<records::StoreTheme>(text); break;
    case 9: fuzz::check_record<records::SelfProfile>(text); break;
    case 10: fuzz::check_record<std::vector<records::Channel>>(text); break;
    case 11: fuzz::check_record<std::vector<records::Guild>>(text); break;
    case 12: fuzz::check_record<std::vector<records::Member>>(text); break;
    case 13: fuzz::check_record<std::vector<records::Role>>(text); break;
    case 14: fuzz::check_record<records::ReadyPayload>(text); break;
    case 15: fuzz::check_record<records::MyArt>(text); break;
  }
  return 0;
}
