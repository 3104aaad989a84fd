#pragma once
// A new server made in one go: the server, its icon, then the channels of
// the chosen template, one after another. After the server exists nothing
// undoes it; a failed icon or channel becomes the one warning the result
// carries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// A channel the template adds beside the "geral" the service makes itself.
struct TemplateChannel {
  std::string name;  // already in the interface language
  records::ChannelType type = records::ChannelType::text;
};

struct GuildCreated {  // guild_created
  struct Made {
    records::Guild guild;                // the last answer: the icon's when it went up
    std::optional<std::string> warning;  // the first failure after the server existed
  };
  ApiResult<Made> result;  // the error of the creation itself
};

// The templates' channels in order: "Amigos", "Estudos" and "Do zero" (none).
std::vector<TemplateChannel> template_channels(std::uint8_t choice);

AppTask create_server_task(net::ApiClient client, std::string name, std::vector<TemplateChannel> channels,
                           std::shared_ptr<const std::vector<std::uint8_t>> icon_jpeg);

}  // namespace tegul::tasks
