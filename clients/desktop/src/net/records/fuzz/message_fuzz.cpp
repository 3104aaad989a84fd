// Message records, alone and as a page, as the REST answers and the gateway
// events carry them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/records/message.hpp"
#include "record_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  fuzz::check_record<tegul::records::Message>(text);
  fuzz::check_record<std::vector<tegul::records::Message>>(text);
  return 0;
}
