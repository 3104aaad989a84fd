#pragma once
// What the views about people share among themselves: the presence label,
// the banner band of a profile, a name's first word and the messages their
// controls send about a person.

#include <cstdint>
#include <string>
#include <string_view>

#include "tk/widget/container.hpp"

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views::people {

// "Online", "Ausente", "Não perturbe", "Invisível" or "Offline", translated.
std::string presence_label(std::uint8_t presence);
// The first word of a name (Unicode white space between words); empty when it holds none.
std::string first_word(std::string_view name);
// The person's banner band, filling the width: their banner colour, else the
// colour picked by the last byte of their id; its top corners rounded.
Element banner_band(const ChatState& state, const UserProfile& person, float height, float radius);
// The conversation is muted, or a server that holds a channel with its id is.
bool conversation_muted(const ChatState& state, const Id& conversation);
// How a person's card is drawn: the colours, outline and corners of their
// profile style (none without one, under high contrast or a custom theme),
// and the corners of their banner inside that outline (`plain_radius`
// without a style).
struct PersonLook {
  std::optional<tk::Color> card, outline, name;  // all set, or none
  float outline_width = 0;
  float radius = 0;
  float banner_radius = 0;
  bool styled() const { return card.has_value(); }
};
PersonLook person_look(const ChatState& state, const Id& user, float plain_radius);
// The card's container style: the person's style, else `fallback`.
tk::ContainerStyleFn person_card_style(const PersonLook& look, tk::ContainerStyleFn fallback);
// A people form about the person (its profile and id filled in).
ChatMessage people_message(PeopleMessage::Kind kind, const UserProfile& person);
// A command of the open profile card or panel.
ChatMessage card_command(UserCardMessage::Kind kind, const Id& user = {}, std::uint8_t tab = 0);

}  // namespace tegul::chat::views::people
