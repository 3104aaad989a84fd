#pragma once
// What the views about people share among themselves: the presence label,
// the banner and picture of a profile and the look of its card, a name's
// first word and the messages their controls send about a person.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tk/widget/container.hpp"

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"

namespace tegul::chat::views::people {

// "Online", "Ausente", "Não perturbe", "Invisível" or "Offline", translated.
std::string presence_label(std::uint8_t presence);
// The person's public profile, when it is loaded.
const records::PublicProfile* public_profile_of(const ChatState& state, const Id& person);
// The first word of a name (Unicode white space between words); empty when it holds none.
std::string first_word(std::string_view name);
// Where a banner shows: the profile card (80 px high), the full profile (150)
// or the user menu (64).
enum class BannerSize : std::uint8_t { card = 0, panel = 1, menu = 2 };
// A person's banner base colour, picked by the last byte of the id, brightened.
tk::Color banner_default_colour(const Id& user);
// The person's banner: their banner picture's frame of now at the size's
// fixed box (320 × 80, 820 × 150 or 300 × 64) while the art made from their
// current banner is decoded; else, filling the width, a band of their banner
// colour, else of `default_colour`, its top corners rounded as their style's
// card is inside its outline (16 px, 18 for the full profile, without a style).
Element user_banner_view(const ChatState& state, const Id& user, BannerSize size, tk::Color default_colour);
// Only that picture's frame, when there is one to show.
std::optional<Element> banner_art_view(const ChatState& state, const Id& user, BannerSize size);
// The person's picture at `size` with the presence dot on a disc of
// `disc` (the colour the picture sits on): the frame of now of their
// animated photo while the art made from their current photo is decoded
// (its 72 px frames up to a size of 80, its 112 px ones above), else their
// photo or initials.
Element profile_avatar_view(const ChatState& state, const UserProfile& profile, float size, tk::Color disc,
                            std::uint8_t presence);
// The same with the disc's colour taken from the theme while drawing.
Element profile_avatar_view(const ChatState& state, const UserProfile& profile, float size, ColourOf disc,
                            std::uint8_t presence);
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
  // The style's colours for the name, none without a style.
  std::optional<NameStyle> name_style() const {
    if (!styled()) return std::nullopt;
    return NameStyle{*card, *outline, *name};
  }
};
PersonLook person_look(const ChatState& state, const Id& user, float plain_radius);
// The card's container style: the person's style, else `fallback`.
tk::ContainerStyleFn person_card_style(const PersonLook& look, tk::ContainerStyleFn fallback);
// A people form about the person (its profile and id filled in).
ChatMessage people_message(PeopleMessage::Kind kind, const UserProfile& person);
// A command of the open profile card or panel.
ChatMessage card_command(UserCardMessage::Kind kind, const Id& user = {}, std::uint8_t tab = 0);

}  // namespace tegul::chat::views::people
