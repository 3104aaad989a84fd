/*
 * Turns the chat state into the pieces that views of people are built from. Pictures are tried in
 * order: decoded art that still matches the person's current picture, then a plain fallback, which
 * is a coloured band for banners and the ordinary avatar for photos. The user's own banner is read
 * from the saved settings, other people's from their loaded public profile. person_look gathers
 * the profile style once, so that the card, the name and the banner's corners agree. The functions
 * read the state without changing it, and the last two wrap a person or command into a message.
 */
#include "screens/chat/views/people/shared.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "i18n/tr.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/settings/profile_look.hpp"
#include "models/unicode.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"

namespace tegul::chat::views::people {
namespace {

constexpr float banner_gain = 1.08f;
// By BannerSize: the band's height, and its corners without a style.
constexpr std::array<float, 3> banner_band_height{80, 150, 64};
constexpr std::array<float, 3> banner_plain_radius{16, 18, 16};
// By BannerSize: the size the banner art's frames are made at.
constexpr std::array<tk::Size, 3> banner_art_size{{{320, 80}, {820, 150}, {300, 64}}};
// Photos up to this size take the art's small frames (72 px), larger ones its 112 px frames.
constexpr float avatar_art_small_max = 80;

// The decoded art of the person in that slot, when it was made from the
// picture they have now.
const std::vector<ArtFrames>* current_art(const ChatState& s, const Id& user, ArtSlot slot,
                                          const std::optional<std::string>& now) {
  // Without a current picture there is no match, even if art of an earlier one is still stored.
  if (!now) return nullptr;
  auto it = s.profile_art.find({user, slot});
  // The stored address is compared with the current one, so after a change of picture the old art
  // is not shown while the new one is being made. An entry with an empty address counts as no art.
  if (it == s.profile_art.end() || it->second.address.empty() || it->second.address != *now) return nullptr;
  return &it->second.sets;
}

}  // namespace

// 0 and any value above 4 read as offline.
std::string presence_label(std::uint8_t presence) {
  switch (presence) {
    case 1: return i18n::tr("Online");
    case 2: return i18n::tr("Ausente");
    case 3: return i18n::tr("Não perturbe");
    case 4: return i18n::tr("Invisível");
    default: return i18n::tr("Offline");
  }
}

const records::PublicProfile* public_profile_of(const ChatState& s, const Id& user) {
  auto it = s.public_profiles.find(user);
  return it == s.public_profiles.end() ? nullptr : &it->second;
}

// Trimming first means a space found in the loop ends a word and does not precede it. `at` keeps
// the byte offset before next_scalar advances `pos`, so the cut falls between whole characters:
// for " Zoë Lima" the space is at byte 4 and the result is "Zoë".
std::string first_word(std::string_view name) {
  name = models::trim_white_space(name);
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t at = pos;
    if (models::is_white_space(models::next_scalar(name, pos))) return std::string(name.substr(0, at));
  }
  return std::string(name);
}

// The remainder keeps the index inside the table for any id, and the same person gets the same
// tone each time.
tk::Color banner_default_colour(const Id& user) {
  return ui::brighten(ui::profile_banner_tones[user.bytes[15] % ui::profile_banner_tones.size()], banner_gain);
}

// Returns nothing when the person has no banner picture, when its art is missing or outdated, or
// when there is no frame to show; user_banner_view then falls back to the colour.
std::optional<Element> banner_art_view(const ChatState& s, const Id& user, BannerSize size) {
  std::optional<std::string> picture;
  if (user == s.own_user.id) {
    picture = s.saved_banner.banner_url;
  } else if (const records::PublicProfile* p = public_profile_of(s, user)) {
    picture = p->banner_url;
  }
  const std::vector<ArtFrames>* art = current_art(s, user, ArtSlot::banner, picture);
  if (!art) return std::nullopt;
  // The enum's value picks both the frame set and its box, so the sets must be stored in the order
  // of BannerSize.
  const auto index = static_cast<std::size_t>(size);
  auto frame = animated_art_frame(s, *art, index);
  if (!frame) return std::nullopt;
  // The frames are made at this size with their corners already cut.
  const tk::Size box = banner_art_size[index];
  return Element(tk::image(toolkit_image(*frame))
                     .width(tk::Length::fixed(box.width))
                     .height(tk::Length::fixed(box.height))
                     .content_fit(tk::ContentFit::Fill));
}

Element user_banner_view(const ChatState& s, const Id& user, BannerSize size, tk::Color default_colour) {
  if (std::optional<Element> art = banner_art_view(s, user, size)) return std::move(*art);
  std::optional<std::string> text;
  if (user == s.own_user.id) {
    text = s.saved_banner.banner_color;
  } else if (const records::PublicProfile* p = public_profile_of(s, user)) {
    text = p->banner_color;
  }
  tk::Color colour = default_colour;
  if (text) {
    // Any number of leading "#", then exactly six hexadecimal digits.
    std::string_view hex = *text;
    while (hex.starts_with('#')) hex.remove_prefix(1);
    // The check comes before std::stoul, which throws on text without digits and would stop
    // quietly at the first wrong character. "##1E90FF" gives 0x1E90FF; "#FFF" has three digits and
    // keeps the default colour.
    if (hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      colour = ui::rgb(static_cast<std::uint32_t>(std::stoul(std::string(hex), nullptr, 16)));
  }
  const auto index = static_cast<std::size_t>(size);
  const PersonLook look = person_look(s, user, banner_plain_radius[index]);
  return tk::container(Element(tk::space()))
      .width(tk::Length::fill())
      .height(tk::Length::fixed(banner_band_height[index]))
      .style(ui::top_rounded_fill_style(colour, look.banner_radius));
}

Element profile_avatar_view(const ChatState& s, const UserProfile& profile, float size, ColourOf disc,
                            std::uint8_t presence) {
  // The address compared is that of the profile passed in, so a profile with another photo than
  // the art was made from gets the plain avatar.
  if (const std::vector<ArtFrames>* art = current_art(s, profile.id, ArtSlot::avatar, profile.avatar_url)) {
    // A size of exactly 80 still takes set 0, the small frames; the full profile's 112 takes set
    // 1.
    if (auto frame = animated_art_frame(s, *art, size > avatar_art_small_max ? 1 : 0)) {
      Element picture = tk::image(toolkit_image(*frame))
                            .width(tk::Length::fixed(size))
                            .height(tk::Length::fixed(size))
                            .content_fit(tk::ContentFit::Cover);
      return avatar_with_presence(std::move(picture), size, std::move(disc), presence);
    }
  }
  return avatar_with_presence(avatar_view(profile, size), size, std::move(disc), presence);
}

// The colour is captured by value because the function is called later, while drawing.
Element profile_avatar_view(const ChatState& s, const UserProfile& profile, float size, tk::Color disc, std::uint8_t presence) {
  return profile_avatar_view(s, profile, size, [disc](const tk::Theme&) { return disc; }, presence);
}

// Without a style the early return leaves the three colours empty and the outline at 0, which is
// what styled() and the callers' fallbacks rely on.
PersonLook person_look(const ChatState& s, const Id& user, float plain_radius) {
  PersonLook look;
  look.banner_radius = plain_radius;
  const std::optional<StyleLook> style = profile_style_colors(s, user_profile_style(s, user));
  if (!style) return look;
  look.card = style->colours.first;
  look.outline = style->colours.second;
  look.name = style->colours.third;
  look.outline_width = style->outline;
  look.radius = style->radius;
  // The banner sits inside the outline, so its corners are tighter by that width: a radius of 20
  // with an outline of 3 gives 17. An outline thicker than the radius gives square corners instead
  // of a negative value.
  look.banner_radius = std::max(style->radius - style->outline, 0.0f);
  return look;
}

// styled() tests just the card colour, yet the outline is read too; that holds because person_look
// sets the colours together.
tk::ContainerStyleFn person_card_style(const PersonLook& look, tk::ContainerStyleFn fallback) {
  if (!look.styled()) return fallback;
  return ui::profile_card_style({1, *look.card, *look.outline, look.outline_width, look.radius, false}, std::move(fallback));
}

// The conversation's own mute is tested first; the server is looked up just when that is not set.
bool conversation_muted(const ChatState& s, const Id& conversation) {
  if (channel_mute_state(s, conversation)) return true;
  const auto listing = server_listing(s, conversation);
  return listing && channel_mute_state(s, listing->first);
}

// The id is stored beside the profile, so a handler can read either field.
ChatMessage people_message(PeopleMessage::Kind kind, const UserProfile& who) {
  PeopleMessage m;
  m.kind = kind;
  m.profile = who;
  m.user = who.id;
  return message(MessageTag::people_action, std::move(m));
}

ChatMessage card_command(UserCardMessage::Kind kind, const Id& user, std::uint8_t tab) {
  UserCardMessage m;
  m.kind = kind;
  m.user = user;
  m.tab = tab;
  return message(MessageTag::user_card, std::move(m));
}

}  // namespace tegul::chat::views::people
