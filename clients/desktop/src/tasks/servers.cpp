/*
 * Creates a server in one coroutine. The guild request goes first, and its failure ends the task
 * with that error as the whole result. The optional icon and then the template's channels follow,
 * each awaited before the next and addressed by the id from the first answer. Their failures do
 * not turn the result into an error; they fill a single warning that travels beside the guild.
 */
#include "tasks/servers.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

std::string warning(std::string_view text, const net::ServiceError& error) {
  return i18n::fill_placeholders(i18n::tr(text), {{"error", net::api_error_text(error)}});
}

plat::rt::Task<AppMessage> create_body(net::ApiClient client, std::string name, std::vector<TemplateChannel> channels,
                                       std::shared_ptr<const std::vector<std::uint8_t>> icon) {
  // Surrounding white space is cut here, so " Casa " is sent as "Casa".
  json::Value body = net::write_server_name_body({trimmed(name)});
  auto created = co_await net::api_request<records::Guild>(client, "POST", "/api/guilds", std::move(body));
  if (!created) {
    co_return result_message(AppMessageKind::guild_created, GuildCreated{tl::unexpected(std::move(created.error()))});
  }
  GuildCreated::Made made{std::move(*created), std::nullopt};
  // A copy of its own, because made.guild is replaced as a whole when the icon's answer arrives.
  const json::Uuid server = made.guild.id;
  if (icon) {
    // The view only borrows the bytes; the icon parameter lives in the coroutine's frame and keeps
    // them alive across the await.
    const std::string_view jpeg(reinterpret_cast<const char*>(icon->data()), icon->size());
    auto iconed = co_await net::upload_guild_icon(client, server, jpeg);
    if (iconed) {
      made.guild = std::move(*iconed);
    } else {
      made.warning = warning("O servidor foi criado, mas o ícone não foi enviado: {error}", iconed.error());
    }
  }
  for (const TemplateChannel& channel : channels) {
    auto added = co_await net::create_channel(client, server, channel.name, channel.type, std::nullopt);
    if (!added) {
      // A warning left by the icon is kept, so the first failure is the one told. The loop stops
      // either way, and channels already made stay.
      if (!made.warning) made.warning = warning("O servidor foi criado, mas faltou um canal do modelo: {error}", added.error());
      break;
    }
  }
  co_return result_message(AppMessageKind::guild_created, GuildCreated{std::move(made)});
}

}  // namespace

std::vector<TemplateChannel> template_channels(std::uint8_t choice) {
  using records::ChannelType;
  switch (choice) {
    case 0: return {{i18n::tr("fotos"), ChannelType::text}, {i18n::tr("Sala de conversa"), ChannelType::voice}};
    case 1:
      return {{i18n::tr("avisos"), ChannelType::text},
              {i18n::tr("dúvidas"), ChannelType::text},
              {i18n::tr("Sala de estudo"), ChannelType::voice}};
    // Any choice from 2 up adds nothing, so creation sends no channel requests.
    default: return {};
  }
}

AppTask create_server_task(net::ApiClient client, std::string name, std::vector<TemplateChannel> channels,
                           std::shared_ptr<const std::vector<std::uint8_t>> icon_jpeg) {
  return launch(create_body(std::move(client), std::move(name), std::move(channels), std::move(icon_jpeg)));
}

}  // namespace tegul::tasks
