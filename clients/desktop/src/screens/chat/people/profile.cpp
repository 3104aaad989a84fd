/*
 * Runs the editing of the own profile, keeping pending choices apart from saved values in
 * ChatState and returning actions for the work done elsewhere. Saving in the editor compares the
 * two and gathers the differences in one batch. The username form goes from typed text through a
 * check to a submit, and the answers come back as further messages to username_form_update. Picked
 * images go to the crop editor or, when animated, through shape and limit checks to an upload.
 * Opening a settings section starts its loads, and the quick toggles change status and preferences
 * directly.
 */
#include "screens/chat/people/profile.hpp"

#include "media/profile_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "screens/chat/people/cards.hpp"
#include "screens/chat/people/own.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using username::username_check_apply;
using username::username_input_changed;
using username::username_status_text;

// A style outside this list is dropped when picked, when loaded and when looked up for drawing, so
// a new style must be added here before it can be used.
constexpr std::array<std::string_view, 8> profile_styles{"ipe",     "barro",   "urucum",  "carvao",
                                                         "cerrado", "maresia", "hibisco", "jabuticaba"};
// is_banner_color compares the text exactly: #ff7a45 is known, #FF7A45 is not.
constexpr std::array<std::string_view, 10> banner_colors{"#ff7a45", "#e8590c", "#b5471f", "#7a3b2e", "#8a7a5c",
                                                         "#3b4a3f", "#2f5d62", "#34495e", "#5b3f73", "#4a4f57"};

std::string banner_shape_text() {
  return tr("A capa animada precisa ter proporção 3:1 e de 300 a 1500 pixels de largura.");
}

std::optional<std::string> animated_problem(const AnimationFacts& f, const media::AnimatedArtLimits& l, bool banner) {
  // The frame count has 64 bits in the facts and 32 in AnimationInfo. Clamping keeps a huge count
  // huge, where a plain cast would turn 4294967297 into 1 and let it look like a short animation.
  const media::AnimationInfo info{media::AnimationKind::gif, static_cast<std::uint32_t>(std::min<std::uint64_t>(f.frame_count, ~0u)),
                                  f.duration_ms, f.width, f.height};
  return media::check_animated_art(l, info, f.bytes, banner);
}

// False until the own profile has been loaded, so a missing profile is treated like one that
// already has its username.
bool needs_username(const ChatState& s) { return s.own_profile && s.own_profile->needs_username; }

// Used for names that were not typed, such as a picked suggestion; typed text goes out as
// check_username_later instead. No value means that there is nothing to check.
ChatAction check_now(std::optional<std::string> value) {
  if (!value) return {};
  return {ActionTag::check_username, std::move(*value)};
}

}  // namespace

bool is_profile_style(std::string_view name) {
  return std::find(profile_styles.begin(), profile_styles.end(), name) != profile_styles.end();
}

bool is_banner_color(std::string_view color) {
  return std::find(banner_colors.begin(), banner_colors.end(), color) != banner_colors.end();
}

namespace {


// Reads the file's size without testing that there is a file, so the caller must have one;
// apply_picked gets here only after dealing with still images.
AnimationFacts facts_of(const PickedProfileImage& p) {
  return {p.file->size(), p.frame_count, p.duration_ms, p.width, p.height};
}

ChatAction apply_picked(ChatState& s, PickedProfileImage picked, bool banner) {
  if (!picked.animated()) {
    // A still picture that is absent or has no width or height is dropped without a notice, and no
    // crop session starts.
    if (!picked.image || picked.image->width == 0 || picked.image->height == 0) return {};
    s.crop_session = media::crop_session_new(std::move(picked.image),
                                             {banner ? media::CropKind::banner : media::CropKind::profile_photo, {}});
    return {};
  }
  auto problem = banner ? animated_banner_problem(facts_of(picked)) : animated_avatar_problem(facts_of(picked));
  if (problem) {
    s.notice = std::move(*problem);
    return {};
  }
  return {banner ? ActionTag::upload_animated_banner : ActionTag::upload_animated_avatar, std::move(picked)};
}

}  // namespace

ChatAction apply_picked_avatar(ChatState& s, PickedProfileImage picked) { return apply_picked(s, std::move(picked), false); }
ChatAction apply_picked_banner(ChatState& s, PickedProfileImage picked) { return apply_picked(s, std::move(picked), true); }

std::optional<std::string> animated_avatar_problem(const AnimationFacts& facts) {
  return animated_problem(facts, media::photo_art_limits, false);
}

std::optional<std::string> animated_banner_problem(const AnimationFacts& f) {
  // A height of 0 gives a ratio of 0 instead of a division by zero, and is then refused below.
  double ratio = f.height == 0 ? 0.0 : static_cast<double>(f.width) / static_cast<double>(f.height);
  // The ratio may be off by 0.15. At 900 pixels wide, a height of 310 gives about 2.90 and passes,
  // while 320 gives about 2.81 and is refused. The shape is tested before the other limits, so its
  // text wins when both fail.
  if (f.width < 300 || f.width > 1500 || f.height == 0 || std::abs(ratio - 3.0) > 0.15) return banner_shape_text();
  return animated_problem(f, media::banner_art_limits, true);
}

std::optional<std::string> user_profile_style(const ChatState& s, const Id& user) {
  if (user == s.own_user.id) {
    // The own style is read from the saved value, not from public_profiles, so a style saved in
    // the editor is used at once. A pick still pending is not returned.
    if (s.saved_profile_style && is_profile_style(*s.saved_profile_style)) return s.saved_profile_style;
    return std::nullopt;
  }
  auto it = s.public_profiles.find(user);
  if (it == s.public_profiles.end()) return std::nullopt;
  const auto& style = it->second.profile_style;
  if (!style || !is_profile_style(*style)) return std::nullopt;
  return style;
}

ChatAction profile_editor_update(ChatState& s, ProfileEditorMessage m) {
  using Kind = ProfileEditorMessage::Kind;
  switch (m.kind) {
    case Kind::open:
      // The inputs start again from the stored profile, and the resets below drop picks left from
      // an earlier visit that was not saved.
      s.display_name_input = s.own_user.display_name;
      s.bio_input = s.own_profile && s.own_profile->bio ? *s.own_profile->bio : std::string();
      s.pending_banner_color.reset();
      s.pending_profile_style.reset();
      return {};
    case Kind::color_picked:
      // The pending colour is an optional inside an optional: unset means that no pick was made,
      // while a set one holding nothing means that the user picked having no colour. That is why a
      // missing value passes the test. The pending style works the same way.
      if (!m.value || is_banner_color(*m.value)) s.pending_banner_color = m.value;
      return {};
    case Kind::style_picked:
      if (!m.value || is_profile_style(*m.value)) s.pending_profile_style = m.value;
      return {};
    case Kind::style_loaded:
      s.saved_profile_style = m.value && is_profile_style(*m.value) ? m.value : std::nullopt;
      return {};
    case Kind::banner_loaded:
      s.saved_banner = ProfileBanner{m.value, m.banner_url};
      // insert reports true only if the id was not in the set yet, so the request is not repeated.
      // settings_section_opened shares this set, and whichever comes first makes the fetch.
      if (s.profile_requests.insert(s.own_user.id).second) return {ActionTag::fetch_public_profile, s.own_user.id};
      return {};
    case Kind::pick_banner_image: return {ActionTag::pick_banner, {}};
    case Kind::remove_banner_image: s.saved_banner.banner_url.reset(); return {ActionTag::remove_banner, {}};
    case Kind::save: {
      // save_own_profile makes the same test but answers a refusal with an empty action. Testing
      // here first keeps the colour and style from being saved beside a refused name.
      std::size_t chars = count_chars(trim(s.display_name_input));
      if (chars < 2 || chars > 32) {
        s.notice = tr("O nome exibido precisa ter de 2 a 32 caracteres.");
        return {};
      }
      ActionList actions{save_own_profile(s)};
      // Reading the pick also clears it, so a second save does not send it again.
      if (auto color = std::exchange(s.pending_banner_color, std::nullopt)) {
        // Picking what is already saved adds no action.
        if (*color != s.saved_banner.banner_color) {
          s.saved_banner.banner_color = *color;
          if (!s.saved_banner.banner_url) {
            actions.push_back({ActionTag::save_banner_color, *color});
          } else {
            // With a banner image in place the colour takes over from it: the image address leaves
            // the state, and a different action is sent.
            s.saved_banner.banner_url.reset();
            actions.push_back({ActionTag::banner_to_color, *color});
          }
        }
      }
      if (auto style = std::exchange(s.pending_profile_style, std::nullopt)) {
        if (*style != s.saved_profile_style) {
          s.saved_profile_style = *style;
          actions.push_back({ActionTag::save_profile_style, *style});
        }
      }
      return {ActionTag::batch, std::move(actions)};
    }
  }
  return {};
}

ChatAction username_form_update(ChatState& s, UsernameFormMessage m) {
  using Kind = UsernameFormMessage::Kind;
  if (m.kind == Kind::open) {
    // A new form starts with no text, password or error; the submitting flag lives outside the
    // form and needs its own reset.
    s.username_form = UsernameForm{};
    s.username_submitting = false;
    return {};
  }
  if (!s.username_form) return {};
  UsernameForm& form = *s.username_form;
  switch (m.kind) {
    case Kind::close:
      // While the account still needs a username, the request to close is ignored and the form
      // stays.
      if (!needs_username(s)) s.username_form.reset();
      return {};
    case Kind::input: {
      form.touched = true;
      form.error.reset();
      auto value = username_input_changed(form.field, m.text);
      if (!value) return {};
      return {ActionTag::check_username_later, std::move(*value)};
    }
    case Kind::check_due:
      // The text may have been typed over since this check was planned. After ana and then anab,
      // the check due for ana finds another value in the field and lapses.
      if (m.text == form.field.value && form.field.status == UsernameStatus::Checking) {
        return {ActionTag::check_username, std::move(m.text)};
      }
      return {};
    case Kind::check_answer:
      if (m.answer) {
        username_check_apply(form.field, m.text, *m.answer);
      } else {
        // A missing answer is passed on as an error rather than dropped, so the field learns that
        // the check has ended.
        username_check_apply(form.field, m.text, tl::unexpected(std::string()));
      }
      return {};
    case Kind::suggestion_picked:
      form.touched = true;
      form.error.reset();
      return check_now(username_input_changed(form.field, m.text));
    case Kind::password_input:
      form.password = std::move(m.text);
      form.error.reset();
      return {};
    case Kind::submit: {
      if (s.username_submitting) return {};
      auto status = form.field.status;
      // CheckFailed is let through as well as Free: a name that could not be checked may still be
      // submitted, and a refusal then comes back as failed.
      if (status == UsernameStatus::Free || status == UsernameStatus::CheckFailed) {
        bool needs = needs_username(s);
        // A change of username needs the password; an account that has yet to choose its username
        // is not asked, and its request carries none.
        if (!needs && form.password.empty()) {
          form.error = tr("Digite a sua senha para confirmar a troca.");
          return {};
        }
        s.username_submitting = true;
        std::optional<std::string> password;
        if (!needs) password = form.password;
        return {ActionTag::change_username, UsernameChange{form.field.value, std::move(password)}};
      }
      // In the remaining statuses nothing is sent. The error repeats the field's status line, or
      // asks for a username when that line is empty.
      std::string line = username_status_text(form.field);
      form.error = line.empty() ? tr("Escolha um nome de usuário.") : line;
      return {};
    }
    case Kind::failed: {
      s.username_submitting = false;
      form.error = std::move(m.text);
      form.touched = true;
      // A copy, because username_input_changed receives the field itself and the text must not
      // alias what it may rewrite.
      std::string value = form.field.value;
      return check_now(username_input_changed(form.field, value));
    }
    case Kind::changed:
      s.username_form.reset();
      if (m.profile) {
        // The name is copied out before the next line moves the profile away.
        s.own_user.username = m.profile->user.username;
        s.own_profile = std::move(m.profile);
      }
      return {};
    case Kind::open: return {};
  }
  return {};
}

ChatAction username_prompt_on_self(ChatState& s) {
  // A form already open is left alone, so another profile load does not wipe what the user has
  // typed.
  if (!needs_username(s) || s.username_form) return {};
  s.username_form = UsernameForm{};
  // The suggestion made from the display name is put in the field and checked without waiting for
  // typing.
  return check_now(username_input_changed(s.username_form->field, suggest_username(s.own_user.display_name)));
}

ChatAction settings_section_opened(ChatState& s, std::uint8_t section) {
  switch (static_cast<SettingsSection>(section)) {
    case SettingsSection::profile: {
      ChatAction profile;
      // When the fetch was already asked for, profile stays an empty action and still goes into
      // the batch, so whoever runs a batch must accept empty entries.
      if (s.profile_requests.insert(s.own_user.id).second) profile = {ActionTag::fetch_public_profile, s.own_user.id};
      return {ActionTag::batch, ActionList{ChatAction{ActionTag::load_user_menu, {}},
                                           ChatAction{ActionTag::load_profile_style, {}}, std::move(profile)}};
    }
    case SettingsSection::account:
    case SettingsSection::devices: return {ActionTag::load_sessions, {}};
    case SettingsSection::appearance: return theme_gallery_update(s, {ThemeStoreMessage::Kind::open_store});
    case SettingsSection::voice: return {ActionTag::list_devices, std::uint8_t{0}};
    case SettingsSection::plugins: return {ActionTag::load_plugin_catalogue, {}};
    default: return {};
  }
}

bool changes_settings_alone(const ChatState& s, const ChatMessage& m) {
  // Opening the screen closes the people popovers: only when none is open
  // nor left anything behind does the screen beneath stay as it was.
  // Closing it forgets what its account dialogs held, which nothing beneath
  // reads.
  const bool opens = m.tag == MessageTag::open_settings || (!s.settings_section && m.tag == MessageTag::open_settings_section);
  if (opens) return !s.user_menu_open && user_card_cleared(s) && (m.tag == MessageTag::open_settings || m.get<std::uint8_t>());
  if (!s.settings_section) return false;
  if (m.tag == MessageTag::close_settings) return true;
  if (m.tag == MessageTag::settings_search) return true;
  // Opening a section asks for what it shows; the store's loading state the
  // looks set is read by that section alone.
  return m.tag == MessageTag::open_settings_section && m.get<std::uint8_t>();
}

// Kind 0 switches do not disturb, 1 the notification sound and 2 the light graphics; another
// number does nothing. The status goes out as its own action, while the other two are saved with
// the settings.
ChatAction quick_toggle(ChatState& s, std::uint8_t kind, bool on) {
  switch (kind) {
    case 0: {
      OwnStatus wanted = on ? OwnStatus::do_not_disturb : OwnStatus::online;
      if (wanted == s.own_status) return {};
      s.own_status = wanted;
      // A choice made by hand ends the automatic away. It also lets status_refused put the old
      // status back, since that function does nothing while auto_away is set.
      s.auto_away = false;
      return {ActionTag::set_status, static_cast<std::uint8_t>(wanted)};
    }
    case 1:
      if (!on) {
        s.prefs.notify_sound = settings::NotifySound::silent;
      } else if (s.prefs.notify_sound == settings::NotifySound::silent) {
        s.prefs.notify_sound = settings::NotifySound::standard;
      }
      return save_settings(s);
    case 2:
      s.prefs.graphics = on ? settings::GraphicsMode::light : settings::GraphicsMode::rich;
      return save_settings(s);
    default: return {};
  }
}

}  // namespace tegul::chat
