/*
 * Checks the rules for editing one's own profile: limits on animated pictures, the profile editor,
 * the username form and what the settings sections load. The tests call the update functions
 * directly on a signed-in state and play the service's part themselves, by feeding in answers or
 * leaving them out. Requests appear as returned actions, while refusals appear as a notice or a
 * form error with no action. The order of calls matters, because pending edits and checks under
 * way live in the state between them.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/profile.hpp"

namespace tegul::chat {
namespace {

using testing::signed_in;
using E = ProfileEditorMessage::Kind;
using U = UsernameFormMessage::Kind;

// Leaving the value out is meaningful: a colour picked without one still counts as a pending
// choice, and is saved as an empty colour.
ProfileEditorMessage editor(E kind, std::optional<std::string> value = std::nullopt) {
  ProfileEditorMessage m;
  m.kind = kind;
  m.value = std::move(value);
  return m;
}

// The answer stays unset unless the caller fills it in, which is how a failed check is played.
UsernameFormMessage form(U kind, std::string text = {}) {
  UsernameFormMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return m;
}

TEST(AnimatedArt, BannerShapeAndPhotoLimits) {
  auto banner = [](std::uint32_t w, std::uint32_t h) {
    // The facts run bytes, frames, milliseconds, width, height. The first three sit well within
    // the limits, so the picture's size alone decides.
    return animated_banner_problem({1000, 10, 1000, w, h}).has_value();
  };
  // Widths from 300 to 1500 pass, both 1501 and 299 being refused at nearly 3:1. The shape has
  // some play around 3:1: at 900 wide, heights 286 to 315 pass (ratios 3.147 to 2.857), while 285
  // (3.158) and 316 (2.848) do not.
  EXPECT_FALSE(banner(1500, 500));
  EXPECT_TRUE(banner(1501, 500));
  EXPECT_TRUE(banner(299, 100));
  EXPECT_FALSE(banner(900, 286));
  EXPECT_FALSE(banner(900, 315));
  EXPECT_TRUE(banner(900, 285));
  EXPECT_TRUE(banner(900, 316));
  // Sits exactly on the upper limits, which are therefore inclusive; 1'048'576 bytes is 1024 times
  // 1024. The first four cases below go one past a single limit, so each message can be tied to
  // its rule.
  AnimationFacts ok{1'048'576, 100, 8'000, 256, 256};
  EXPECT_FALSE(animated_avatar_problem(ok));
  struct Case {
    AnimationFacts facts;
    std::string text;
  };
  for (const auto& c :
       std::vector<Case>{{{1'048'577, 100, 8'000, 256, 256}, "A foto animada passa de 1 MB. Reduza o arquivo."},
                         {{1'000, 100, 8'000, 257, 256}, "A foto animada precisa ter de 32 a 256 pixels de lado."},
                         {{1'000, 101, 8'000, 256, 256}, "A animação passa de 100 quadros. Use uma mais curta."},
                         {{1'000, 100, 8'001, 256, 256}, "A animação passa de 8 segundos. Use uma mais curta."},
                         {{1'000, 1, 100, 256, 256}, "A imagem tem um quadro só. Use o envio comum."}}) {
    EXPECT_EQ(animated_avatar_problem(c.facts), c.text);
  }
}

TEST(PickedProfileImages, StillOnesAreCroppedAnimatedOnesCheckedThenUploadedWhole) {
  ChatState s = signed_in(0);
  auto frame = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  // Without file bytes the picture counts as a still one. It asks for nothing yet, since the crop
  // session opened in the state must be finished first.
  PickedProfileImage still{frame, nullptr, 0, 0, 0, 0};
  EXPECT_TRUE(apply_picked_banner(s, still).is_nothing());
  ASSERT_TRUE(s.crop_session);
  EXPECT_EQ(s.crop_session->target.kind, media::CropKind::banner);
  EXPECT_EQ(s.crop_session->image, frame);

  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(1'000, 0);
  PickedProfileImage animated{frame, bytes, 10, 1'000, 128, 128};
  ChatAction upload = apply_picked_avatar(s, animated);
  EXPECT_EQ(upload.tag, ActionTag::upload_animated_avatar);
  // The upload carries the very bytes that were picked, because cropping or encoding them again
  // could lose the animation.
  EXPECT_EQ(upload.as<PickedProfileImage>().file, bytes);

  // The same 128 by 128 picture passed as a photo, so the refusal comes from the banner's own
  // shape and width rules.
  EXPECT_TRUE(apply_picked_banner(s, animated).is_nothing()) << "a square banner is refused";
  EXPECT_EQ(s.notice, "A capa animada precisa ter proporção 3:1 e de 300 a 1500 pixels de largura.");
  PickedProfileImage wide{frame, bytes, 10, 1'000, 900, 300};
  EXPECT_EQ(apply_picked_banner(s, wide).tag, ActionTag::upload_animated_banner);
  PickedProfileImage one_frame{frame, bytes, 1, 1'000, 128, 128};
  EXPECT_TRUE(apply_picked_avatar(s, one_frame).is_nothing());
  EXPECT_EQ(s.notice, "A imagem tem um quadro só. Use o envio comum.");
}

TEST(ProfileEditor, SavesOnlyWhatChangedAndReplacesABannerImageByAColour) {
  ChatState s = signed_in(0);
  s.own_user.display_name = "Ana";
  profile_editor_update(s, editor(E::open));
  // The batch holds one action even with no edit pending, so whatever was changed is looked for
  // from index 1 on.
  EXPECT_EQ(profile_editor_update(s, editor(E::save)).as<ActionList>().size(), 1u) << "nothing pending";
  profile_editor_update(s, editor(E::color_picked, "#123456"));
  EXPECT_FALSE(s.pending_banner_color) << "not a swatch";
  s.saved_banner = ProfileBanner{"#ff7a45", "https://cdn/banner.png"};
  profile_editor_update(s, editor(E::color_picked));
  profile_editor_update(s, editor(E::style_picked, "ipe"));
  ChatAction saved = profile_editor_update(s, editor(E::save));
  const auto& list = saved.as<ActionList>();
  // Stops the test here on a wrong size, since the next lines index the list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], (ChatAction{ActionTag::banner_to_color, std::optional<std::string>{}}));
  EXPECT_EQ(list[2], (ChatAction{ActionTag::save_profile_style, std::optional<std::string>{"ipe"}}));
  // The image address is dropped from the state at the moment of saving, without waiting for the
  // service to answer.
  EXPECT_FALSE(s.saved_banner.banner_url);
  // Three characters with the spaces but one without them, and the save is refused.
  s.display_name_input = " a ";
  EXPECT_TRUE(profile_editor_update(s, editor(E::save)).is_nothing());
  s.display_name_input.clear();
  // Each letter takes two bytes in UTF-8, so the name is 64 bytes long but 32 characters. It is
  // accepted because length is counted in characters.
  for (int i = 0; i < 32; ++i) s.display_name_input += "é";
  EXPECT_EQ(profile_editor_update(s, editor(E::save)).tag, ActionTag::batch);
}

TEST(UsernameForm, NormalisesChecksLaterAndDropsStaleAnswers) {
  ChatState s = signed_in(0);
  username_form_update(s, form(U::open));
  ChatAction later = username_form_update(s, form(U::input, "@Ana Souza"));
  // The at sign and the space are dropped and capitals lowered before the check is scheduled, so
  // later steps compare against "anasouza".
  EXPECT_EQ(later, (ChatAction{ActionTag::check_username_later, std::string("anasouza")}));
  // A delayed check carries the text it was scheduled for; when the field has moved on, it is
  // dropped without asking the service.
  EXPECT_TRUE(username_form_update(s, form(U::check_due, "anasouz")).is_nothing());
  EXPECT_EQ(username_form_update(s, form(U::check_due, "anasouza")).tag, ActionTag::check_username);
  UsernameFormMessage stale = form(U::check_answer, "ana");
  stale.answer = records::UsernameCheck{"ana", true, true, std::nullopt, {}};
  username_form_update(s, stale);
  // An answer for another name must not settle the status, or "ana" being free would make
  // "anasouza" look free.
  EXPECT_EQ(s.username_form->field.status, UsernameStatus::Checking);
  UsernameFormMessage taken = form(U::check_answer, "anasouza");
  taken.answer = records::UsernameCheck{"anasouza", true, false, std::nullopt, {}};
  username_form_update(s, taken);
  username_form_update(s, form(U::submit));
  EXPECT_EQ(s.username_form->error, "@anasouza já está em uso.");
}

TEST(UsernameForm, AChangeNeedsThePasswordUnlessTheAccountHasNoUsername) {
  ChatState s = signed_in(0);
  username_form_update(s, form(U::open));
  username_form_update(s, form(U::input, "beto"));
  username_form_update(s, form(U::check_answer, "beto"));  // the check failed: the service decides
  EXPECT_TRUE(username_form_update(s, form(U::submit)).is_nothing());
  EXPECT_EQ(s.username_form->error, "Digite a sua senha para confirmar a troca.");
  username_form_update(s, form(U::password_input, "segredo"));
  EXPECT_EQ(username_form_update(s, form(U::submit)).as<UsernameChange>(), (UsernameChange{"beto", "segredo"}));
  // The first submission is still under way, so a second press must not send the change twice.
  EXPECT_TRUE(username_form_update(s, form(U::submit)).is_nothing()) << "submitting";

  ChatState fresh = signed_in(0);
  fresh.own_user.display_name = "João da Silva";
  fresh.own_profile = records::SelfProfile{};
  fresh.own_profile->needs_username = true;
  // The suggestion comes from the display name: accents are removed and spaces become dots, unlike
  // typed text, where spaces vanish. It is checked at once, with no typing to wait for.
  EXPECT_EQ(username_prompt_on_self(fresh), (ChatAction{ActionTag::check_username, std::string("joao.da.silva")}));
  username_form_update(fresh, form(U::close));
  EXPECT_TRUE(fresh.username_form) << "an account without a username cannot dismiss the form";
}

TEST(SettingsSections, OpeningLoadsWhatTheSectionShowsOnce) {
  ChatState s = signed_in(0);
  EXPECT_EQ(settings_section_opened(s, 5).tag, ActionTag::load_theme_catalogue);
  // The first opening marks the catalogue as loading in the state, and that mark holds back a
  // second request.
  EXPECT_TRUE(settings_section_opened(s, 5).is_nothing()) << "already loading";
  EXPECT_EQ(settings_section_opened(s, 1).tag, ActionTag::load_sessions);
  EXPECT_EQ(settings_section_opened(s, 0).as<ActionList>().size(), 3u);
  // The batch keeps its three places on reopening; the third is simply empty because that load was
  // already asked for.
  EXPECT_TRUE(settings_section_opened(s, 0).as<ActionList>()[2].is_nothing());
  EXPECT_EQ(quick_toggle(s, 0, true), (ChatAction{ActionTag::set_status, std::uint8_t{2}}));
  // The first toggle already changed the status in the state, so repeating it finds nothing to
  // send.
  EXPECT_TRUE(quick_toggle(s, 0, true).is_nothing());
  quick_toggle(s, 1, false);
  EXPECT_EQ(s.prefs.notify_sound, settings::NotifySound::silent);
}

}  // namespace
}  // namespace tegul::chat
