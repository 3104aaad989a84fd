// The sections of the server settings as the owner uses them: the emoji and
// stickers with their forms, the banner, the channels, the members table
// with each member's menu, and the search over the sections.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/views/root/root.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/operation.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/virtual_list.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;
using ArtKindMessage = ArtMessage::Kind;

// Tests that write to screen.state() directly send this message before they look again, so that
// the view is built from the changed state. A step that sends some other message anyway, such as
// open_section(), needs no extra redraw.
void redraw(Screen& screen) { screen.send({MessageTag::idle_186, {}}); }

// Closes the top layer with Escape and lets its closing animation end.
void close_layer(Screen& screen) {
  screen.send({MessageTag::escape, {}});
  // The wait belongs to the helper because tests click on what lies under the layer straight
  // afterwards. Without it, the closing layer could still be there when the next lookup or press
  // comes.
  screen.h.advance(std::chrono::milliseconds(600));
}

// The owner's settings of the sample's first server, on the section.
void open_section(Screen& screen, std::uint8_t section) {
  // The server is selected first, since the tab message carries only a section number and no
  // server. The numbers the tests pass are 0 overview, 1 banner, 2 channels, 4 members, 5
  // invitations, 6 emoji and stickers, 7 transfer and 8 deletion.
  screen.send({MessageTag::select_guild, id(40)});
  screen.send({MessageTag::server_settings_tab, section});
}

// Builds the messages that need only a kind, an item and a text. An edit of a name passes no item,
// because it applies to the form that is open. Messages with a file, a size or a failure are
// filled in by the tests themselves.
ChatMessage art_message(ArtKindMessage kind, bool sticker = false, std::optional<Id> item = std::nullopt,
                        std::string text = {}) {
  ArtMessage m;
  m.kind = kind;
  m.art_kind = sticker ? 1 : 0;
  m.id = item;
  m.text = std::move(text);
  return {MessageTag::art_fetched, std::move(m)};
}

// The number becomes the record's id, so two emoji in one list need different numbers. The server
// id decides whether the section of server 40 shows and counts the emoji.
records::CustomEmoji emoji(std::uint8_t n, const Id& server, std::string name) {
  records::CustomEmoji e;
  e.id = id(n);
  e.guild_id = server;
  e.name = std::move(name);
  return e;
}

records::Sticker sticker(std::uint8_t n, const Id& server, std::string name, std::string description = {}) {
  records::Sticker st;
  st.id = id(n);
  st.guild_id = server;
  st.name = std::move(name);
  st.description = std::move(description);
  return st;
}

// The lists arrive: the server's "gato" and "livro" emoji, a sticker
// "livro" with a description and one without, and an emoji of another server.
ChatMessage art_loaded(std::vector<records::CustomEmoji> emojis, std::vector<records::Sticker> stickers) {
  // Both lists travel in one message. Two empty vectors therefore mean "loaded, with nothing in
  // it", which the section must show differently from the state before any message has arrived.
  ArtMessage m;
  m.kind = ArtKindMessage::own_art_loaded;
  m.art = records::MyArt{std::move(emojis), std::move(stickers)};
  return {MessageTag::art_fetched, std::move(m)};
}

ChatMessage sample_art() {
  // Server 40 owns two of the three emoji and both stickers, so its section reads "2 de 50" and "2
  // de 15". The names are chosen for the duplicate checks: "livro" exists in both kinds, "gato"
  // only as an emoji and "aceno" only as a sticker.
  return art_loaded({emoji(120, id(40), "gato"), emoji(121, id(40), "livro"), emoji(122, id(41), "caju")},
                    {sticker(130, id(40), "livro", "Uma pilha de livros"), sticker(131, id(40), "aceno")});
}

// Carries out the focus change the update asked for, as the window does.
void focus_as_asked(Screen& screen, ActionTag tag, const char* field) {
  // Reading actions() also empties the list, which is why tests call it bare before a step whose
  // requests they count. This helper therefore uses up every pending action, not only the focus
  // request, so anything else to be checked must be read before it.
  for (const ChatAction& a : screen.actions())
    if (views::testing::asks_for(a, tag)) screen.h.operate(*tk::operation::focus(field));
  screen.h.frame();
}

// Picks the art requests out of the pending actions and drops the rest. The read empties the list,
// so a second call without a new step returns nothing; tests that check both the count and the
// contents keep the result.
std::vector<ArtRequest> art_requests(Screen& screen) {
  std::vector<ArtRequest> out;
  for (const ChatAction& a : screen.actions())
    if (a.tag == ActionTag::art_request) out.push_back(a.as<ArtRequest>());
  return out;
}

// Walks one screen through the states of the lists in turn: not yet loaded, failed, loading again,
// loaded but empty, and loaded with items. Each step starts from what the one before it left, so
// the order matters.
TEST(ServerArtSection, ShowsTheListsStateAndEachKindsCountAndItems) {
  Screen screen(sample().state);
  open_section(screen, 6);
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  EXPECT_TRUE(screen.h.find_text("Emojis"));
  EXPECT_TRUE(screen.h.find_text("Figurinhas"));
  EXPECT_FALSE(screen.h.find_text("Nenhum emoji ainda. PNG, JPEG, GIF ou WebP, até 256 KB e 128 pixels de lado."))
      << "nothing is said of the lists before they arrive";

  // A failed load offers another try, which shows the loading text again.
  ArtMessage failed;
  failed.kind = ArtKindMessage::own_art_loaded;
  failed.failed = true;
  screen.send({MessageTag::art_fetched, failed});
  EXPECT_TRUE(screen.h.find_text("Não consegui carregar a lista."));
  EXPECT_FALSE(screen.h.find_text("Carregando…"));
  // Throws away what opening the section and the failed load may have asked for, so that the
  // single request counted below can only come from the retry button.
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Tentar de novo"));
  EXPECT_EQ(art_requests(screen).size(), 1u);
  EXPECT_TRUE(screen.h.find_text("Carregando…"));

  // An empty answer ends the loading state as well: the hints and the "0 de" counts appear only
  // now, because only now is it known that there is nothing.
  screen.send(art_loaded({}, {}));
  EXPECT_TRUE(screen.h.find_text("Nenhum emoji ainda. PNG, JPEG, GIF ou WebP, até 256 KB e 128 pixels de lado."));
  EXPECT_TRUE(screen.h.find_text("Nenhuma figurinha ainda. PNG, JPEG, GIF ou WebP, até 512 KB e 320 pixels de lado."));
  EXPECT_TRUE(screen.h.find_text("0 de 50"));
  EXPECT_TRUE(screen.h.find_text("0 de 15"));

  screen.send(sample_art());
  // Three emoji were sent but the count reads 2, because "caju" belongs to server 41. The
  // sticker's description is expected as a text of its own beside the names.
  for (const char* shown : {"2 de 50", "2 de 15", ":gato:", ":aceno:", "Uma pilha de livros"})
    EXPECT_TRUE(screen.h.find_text(shown)) << shown;
  EXPECT_FALSE(screen.h.find_text(":caju:")) << "another server's emoji";
  EXPECT_FALSE(screen.h.find_text("Carregando…"));
}

TEST(ServerArtSection, AtTheLimitTheUploadButtonIsDisabledAndBelowItAsksForAFile) {
  std::vector<records::CustomEmoji> emojis;
  // The ids must not collide or pass 255, as they are made from one byte: the emoji take 150 to
  // 199, the foreign one 210 and the stickers 220 to 234.
  for (std::uint8_t i = 0; i < 50; ++i) emojis.push_back(emoji(static_cast<std::uint8_t>(150 + i), id(40), "e" + std::to_string(i)));
  emojis.push_back(emoji(210, id(41), "outro"));
  std::vector<records::Sticker> stickers;
  for (std::uint8_t i = 0; i < 15; ++i) stickers.push_back(sticker(static_cast<std::uint8_t>(220 + i), id(40), "s" + std::to_string(i)));
  struct Case {
    const char* name;
    bool full_emojis, full_stickers;
    const char* button;
    bool asks;
  };
  // The third case fills the stickers and presses the emoji button, which shows that each kind is
  // held to its own limit: 15 of 15 stickers do not stop an emoji from being sent.
  for (const Case& c : {Case{"emoji full", true, false, "Enviar emoji", false},
                        Case{"stickers full", false, true, "Enviar figurinha", false},
                        Case{"room for emoji", false, true, "Enviar emoji", true}}) {
    Screen screen(sample().state);
    open_section(screen, 6);
    screen.send(art_loaded(c.full_emojis ? emojis : std::vector<records::CustomEmoji>{},
                           c.full_stickers ? stickers : std::vector<records::Sticker>{}));
    if (c.full_emojis) EXPECT_TRUE(screen.h.find_text("50 de 50")) << c.name << ": another server's emoji does not count";
    if (c.full_stickers) EXPECT_TRUE(screen.h.find_text("15 de 15")) << c.name;
    screen.actions();
    // The click reports success for a disabled button too, since it only needs to find the text.
    // Whether the button answered is told by the number of requests read after it.
    ASSERT_TRUE(screen.h.click_text(c.button)) << c.name;
    const auto requests = art_requests(screen);
    ASSERT_EQ(requests.size(), c.asks ? 1u : 0u) << c.name;
    if (c.asks) EXPECT_EQ(requests[0].kind, ArtRequest::Kind::pick_file) << c.name;
  }
}

// Follows one upload from the picked file to its end: the form opens with a proposed name, bad
// names are held back, a good one is sent, the service refuses it, and only then does cancelling
// close the form.
TEST(ServerArtSection, ThePickedFilesFormChecksTheNameAndSendsIt) {
  Screen screen(sample().state);
  open_section(screen, 6);
  screen.send(sample_art());
  ArtMessage picked;
  picked.kind = ArtKindMessage::file_picked;
  // Three arbitrary bytes are enough, because the form does not take its label from the picture:
  // the name comes from the text and the size from the two numbers, giving "Gato Feliz.png
  // (96×64)".
  picked.file = std::vector<std::uint8_t>{1, 2, 3};
  picked.text = "Gato Feliz.png";
  picked.width = 96;
  picked.height = 64;
  // The list is emptied before the message and not after it, because the message itself produces
  // the focus request that focus_as_asked() looks for.
  screen.actions();
  screen.send({MessageTag::art_fetched, picked});
  EXPECT_TRUE(screen.h.find_text("Gato Feliz.png (96×64)"));
  ASSERT_TRUE(screen.h.find_id("art-upload-name"));
  // What is typed as the form shows adjusts the name taken from the file.
  focus_as_asked(screen, ActionTag::focus_art_upload_name, "art-upload-name");
  EXPECT_EQ(screen.h.focused(), std::optional<std::string>("art-upload-name"));
  // The proposed name is read from the state instead of being spelled out, so the test does not
  // depend on how a name is made from "Gato Feliz.png". It only requires that typing adds to the
  // end of it.
  const std::string proposed = screen.state().art_upload->name;
  screen.h.type_text("2");
  EXPECT_EQ(screen.state().art_upload->name, proposed + "2");
  EXPECT_FALSE(screen.h.find_id("art-upload-description")) << "an emoji has no description";
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Enviar figurinha"));
  EXPECT_TRUE(art_requests(screen).empty()) << "one upload at a time";
  // Both kinds share a single upload form, so its place is what tells the user which kind is being
  // sent. A smaller y is higher up: the field must come before the stickers' heading.
  const tk::Rect stickers_title = *screen.h.find_text("Figurinhas");
  EXPECT_LT(screen.h.find_id("art-upload-name")->y, stickers_title.y) << "the form sits under Emojis";

  struct Case {
    const char* typed;
    const char* error;  // none: it may be sent
  };
  // "g" has one character where two are needed, "gato" is already the name of emoji 120, and
  // "aceno" is used only by sticker 131, so it is free for an emoji. The valid name must come
  // last, because sending it starts the upload that the checks after the loop rely on.
  for (const Case& c : {Case{"g", "O nome precisa de pelo menos 2 caracteres."}, Case{"gato", "Já existe um com esse nome."},
                        Case{"aceno", nullptr} /* only a sticker has it */}) {
    screen.send(art_message(ArtKindMessage::upload_name, false, std::nullopt, c.typed));
    if (c.error) EXPECT_TRUE(screen.h.find_text(c.error)) << c.typed;
    screen.actions();
    ASSERT_TRUE(screen.h.click_text("Enviar")) << c.typed;
    EXPECT_EQ(art_requests(screen).size(), c.error ? 0u : 1u) << c.typed;
  }
  EXPECT_TRUE(screen.h.find_text("Enviando…"));
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_TRUE(screen.state().art_upload) << "nothing is cancelled while it is being sent";

  // The service refuses: the form stays, with what was typed, under the error.
  ArtMessage done;
  // This answer ends the request whether or not it failed. That is why "Cancelar", which did
  // nothing while the upload was under way, closes the form when it is pressed again below.
  done.kind = ArtKindMessage::manager_done;
  done.failed = true;
  done.text = "Arquivo grande demais.";
  screen.send({MessageTag::art_fetched, done});
  EXPECT_TRUE(screen.h.find_text("Arquivo grande demais."));
  EXPECT_EQ(screen.state().art_upload->name, "aceno");
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_FALSE(screen.h.find_id("art-upload-name"));
}

// The service refuses what was sent: the form stays, and its name field has
// the keys whether the name went with Enter (the field keeps them while the
// error line appears above) or with the button (the field gets them back).
TEST(ServerArtSection, ARefusedUploadOrRenameLeavesTheKeysInTheNameField) {
  struct Case {
    const char* what;
    bool sticker, rename, by_enter;
  };
  const Case cases[] = {
      {"an emoji sent with Enter", false, false, true},     {"an emoji sent with its button", false, false, false},
      {"a sticker sent with Enter", true, false, true},     {"a sticker sent with its button", true, false, false},
      {"a rename saved with Enter", false, true, true},     {"a rename saved with its button", false, true, false},
  };
  // Each case types "s" after the name the form starts with and "2" after the refusal. The file
  // "onda.png" gives "onda", then "ondas", then "ondas2"; renaming "gato" gives "gatos", then
  // "gatos2". A lost focus or a reset name would break the last value.
  for (const Case& c : cases) {
    Screen screen(sample().state);
    open_section(screen, 6);
    screen.send(sample_art());
    screen.actions();
    // The action tag and the field's id must name the same form, because focus_as_asked() moves
    // the focus to this id only when it finds this tag among the actions.
    const ActionTag tag = c.rename ? ActionTag::focus_art_edit_name : ActionTag::focus_art_upload_name;
    const char* field = c.rename ? "art-edit-name" : "art-upload-name";
    if (c.rename) {
      screen.send(art_message(ArtKindMessage::open_edit, false, id(120)));
    } else {
      ArtMessage picked;
      picked.kind = ArtKindMessage::file_picked;
      picked.art_kind = c.sticker ? 1 : 0;
      picked.file = std::vector<std::uint8_t>{1, 2, 3};
      picked.text = "onda.png";
      picked.width = picked.height = 64;
      screen.send({MessageTag::art_fetched, picked});
    }
    focus_as_asked(screen, tag, field);
    ASSERT_EQ(screen.h.focused(), std::optional<std::string>(field)) << c.what;
    screen.h.type_text("s");
    if (c.by_enter) screen.h.press_key(tk::Key::named(tk::Named::Enter));
    else ASSERT_TRUE(screen.h.click_text(c.rename ? "Salvar" : "Enviar")) << c.what;
    // Uploads and renames both go out as art requests, so one count serves all six cases. It also
    // makes sure there is a request for the refusal below to answer.
    ASSERT_EQ(art_requests(screen).size(), 1u) << c.what;

    ArtMessage done;
    done.kind = ArtKindMessage::manager_done;
    done.failed = true;
    done.text = "Arquivo grande demais.";
    screen.send({MessageTag::art_fetched, done});
    ASSERT_TRUE(screen.h.find_text("Arquivo grande demais.")) << c.what;
    // A field that kept the keys needs nothing asked; one that lost them
    // is given them back.
    if (c.by_enter) screen.h.frame();
    else focus_as_asked(screen, tag, field);
    // After Enter only a frame was drawn and no focus operation was carried out, so the field must
    // have kept the keys by itself. After a button press the focus is back only if the update
    // asked for it, since focus_as_asked() does nothing without that action.
    EXPECT_EQ(screen.h.focused(), std::optional<std::string>(field)) << c.what;
    screen.h.type_text("2");
    const std::string name = c.rename ? screen.state().art_edit->name : screen.state().art_upload->name;
    EXPECT_EQ(name, c.rename ? "gatos2" : "ondas2") << c.what << ": typing goes on in the name";
  }
}

// Covers both things a row can turn into. There is one open edit for emoji and stickers together,
// so opening another item's edit or a delete question has to close it and bring the plain row
// back.
TEST(ServerArtSection, ARowTurnsIntoItsRenameFormOrItsDeleteQuestion) {
  Screen screen(sample().state);
  open_section(screen, 6);
  screen.send(sample_art());
  screen.actions();
  screen.send(art_message(ArtKindMessage::open_edit, false, id(120)));
  ASSERT_TRUE(screen.h.find_id("art-edit-name"));
  focus_as_asked(screen, ActionTag::focus_art_edit_name, "art-edit-name");
  screen.h.type_text("s");
  EXPECT_EQ(screen.state().art_edit->name, "gatos") << "typing right away renames";
  EXPECT_FALSE(screen.h.find_id("art-edit-description")) << "an emoji has no description";
  // The form takes the place of the row, so the emoji's name in colons is gone until the edit
  // closes.
  EXPECT_FALSE(screen.h.find_text(":gato:"));

  struct Case {
    const char* typed;
    bool taken, saves;
  };
  // "livro" belongs to emoji 121 and is refused as taken. "g" is too short, so it is not saved,
  // but the message about a taken name must not appear for it. "gato" is the item's own name and
  // does not count as a duplicate of itself. It comes last because it starts a request.
  for (const Case& c : {Case{"livro", true, false}, Case{"g", false, false}, Case{"gato", false, true}}) {
    screen.send(art_message(ArtKindMessage::edit_name, false, std::nullopt, c.typed));
    EXPECT_EQ(screen.h.find_text("Já existe um com esse nome.").has_value(), c.taken) << c.typed;
    screen.actions();
    ASSERT_TRUE(screen.h.click_text("Salvar")) << c.typed;
    EXPECT_EQ(art_requests(screen).size(), c.saves ? 1u : 0u) << c.typed << ": its own name may be kept";
  }
  // No answer is sent for the rename that the last case started, so the test lowers the busy flag
  // itself. Otherwise the steps below would run with a request still under way.
  screen.state().art_busy = false;
  redraw(screen);

  // A sticker's form has its description; opening it closes the emoji's.
  ASSERT_TRUE(screen.h.click_id("sticker-edit-livro"));
  EXPECT_TRUE(screen.h.find_id("art-edit-description"));
  // The emoji's row is back although nobody cancelled its edit: opening the sticker's form
  // replaced it.
  EXPECT_TRUE(screen.h.find_text(":gato:"));
  EXPECT_EQ(screen.state().art_edit->description, "Uma pilha de livros");
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_FALSE(screen.state().art_edit);

  // The bin beside an item asks first, and asking closes an open edit; "Apagar" deletes it.
  ASSERT_TRUE(screen.h.click_id("emoji-edit-gato"));
  ASSERT_TRUE(screen.h.click_id("sticker-delete-aceno"));
  EXPECT_FALSE(screen.state().art_edit);
  EXPECT_TRUE(screen.h.find_text("Apagar? As mensagens antigas ficam só com o texto."));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Manter"));
  EXPECT_FALSE(screen.h.find_text("Apagar? As mensagens antigas ficam só com o texto."));
  ASSERT_TRUE(screen.h.click_id("sticker-delete-aceno"));
  // Raises the flag by hand to stand for another request under way. The delete question stays open
  // through it, so the same button can be pressed again once the flag is lowered.
  screen.state().art_busy = true;
  redraw(screen);
  ASSERT_TRUE(screen.h.click_text("Apagar"));
  EXPECT_TRUE(art_requests(screen).empty()) << "nothing is deleted while a request is under way";
  screen.state().art_busy = false;
  redraw(screen);
  ASSERT_TRUE(screen.h.click_text("Apagar"));
  const auto requests = art_requests(screen);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, ArtRequest::Kind::remove);
  // The question belongs to the item whose bin was pressed: 131 is the sticker "aceno", not the
  // item whose edit was open before it.
  EXPECT_EQ(requests[0].art, id(131));
}

TEST(ServerBannerSection, OffersToChooseABannerAndToChangeOrRemoveALoadedOne) {
  Screen screen(sample().state);
  open_section(screen, 1);
  EXPECT_TRUE(screen.h.find_text("Sem banner"));
  EXPECT_FALSE(screen.h.find_text("Remover"));
  EXPECT_TRUE(screen.h.find_text("Proporção 3:1; a imagem é cortada no meio."));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Escolher imagem"));
  auto actions = screen.actions();
  // The exact count matters as much as the contents: one press must ask for one thing, and the
  // request must carry the id of the server whose settings are open.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::pick_server_banner, id(40)}));

  // Six by two pixels at four bytes each make 48 bytes. The size has the 3:1 proportion that the
  // section names.
  std::vector<std::uint8_t> pixels(6 * 2 * 4, 180);
  // The loaded image is put straight into the state under the server's id, which is where the
  // section looks to decide between "Sem banner" and the buttons for changing and removing.
  screen.state().server_banner_images[id(40)] = LoadedIcon{"/banner.png", themes::make_image_handle(6, 2, pixels)};
  redraw(screen);
  EXPECT_FALSE(screen.h.find_text("Sem banner"));
  const auto change = screen.h.find_text("Trocar imagem"), remove = screen.h.find_text("Remover");
  ASSERT_TRUE(change && remove);
  EXPECT_LT(change->x, remove->x);
  ASSERT_TRUE(screen.h.click_text("Remover"));
  actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::remove_server_banner, id(40)}));
}

// The tree is kept from frame to frame: it follows every change of the
// server's channels while the section is on screen.
TEST(ServerChannelsSection, TheTreeFollowsEveryChangeOfTheChannels) {
  // Returns a reference into the server's own vector, so a change can edit the channel in place.
  // The reference is good only until the vector grows or shrinks. A number that the sample does
  // not have throws, so the test fails instead of changing nothing.
  const auto channel = [](ChatState& s, std::uint8_t n) -> Channel& {
    for (Channel& c : s.server_channels[id(40)])
      if (c.id == id(n)) return c;
    throw std::logic_error("a channel of the sample");
  };
  const auto glyph_x = [](Screen& screen, const char* name) {
    const auto at = screen.h.find_id(std::string("channel-glyph-") + name);
    return at ? at->x : -1.0f;
  };
  struct Change {
    const char* what;
    std::function<void(ChatState&)> apply;
    // Additions, removals and renames can be told from which edit buttons exist. A new order or
    // another parent leaves the same buttons on screen, so those changes compare positions in the
    // check function instead.
    std::vector<std::string> shown, gone;  // the channels' edit buttons
    std::function<void(Screen&)> check = {};
  };
  const std::vector<Change> changes{
      {"added",
       [&](ChatState& s) {
         // Takes a copy before appending: push_back() may move the vector's storage, and a
         // reference to channel 55 would then point at freed memory.
         Channel c = channel(s, 55);
         c.id = id(58);
         c.name = "novidades";
         s.server_channels[id(40)].push_back(std::move(c));
       },
       {"novidades"}},
      {"removed", [](ChatState& s) { std::erase_if(s.server_channels[id(40)], [](const Channel& c) { return c.id == id(53); }); },
       {}, {"spoilers"}},
      {"renamed", [&](ChatState& s) { channel(s, 52).name = "leitura-livre"; }, {"leitura-livre"}, {"leituras"}},
      {"reordered", [&](ChatState& s) { std::swap(channel(s, 51).position, channel(s, 53).position); }, {}, {},
       [](Screen& screen) {
         // Channels 51 and 53 have exchanged positions, so "boas-vindas" must now stand below
         // "spoilers", that is, at the larger y.
         EXPECT_GT(screen.h.find_id("channel-edit-boas-vindas")->y, screen.h.find_id("channel-edit-spoilers")->y);
       }},
      {"taken out of its category", [&](ChatState& s) { channel(s, 52).parent_id.reset(); }, {}, {},
       [&](Screen& screen) { EXPECT_EQ(glyph_x(screen, "leituras"), glyph_x(screen, "avisos")); }},
      {"another server selected", [](ChatState& s) { s.selected_server = id(41); }, {}, {"leituras"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // A new screen for each change keeps the changes from adding up: the removal of one channel
    // must not affect the case that reorders it.
    Screen screen(sample().state);
    open_section(screen, 2);
    // The tree has to be on screen with the old channels before the change is applied. Only then
    // can rows kept from an earlier frame show up as wrong in the checks below.
    ASSERT_TRUE(screen.h.find_id("channel-edit-leituras"));
    change.apply(screen.state());
    redraw(screen);
    for (const std::string& name : change.shown) EXPECT_TRUE(screen.h.find_id("channel-edit-" + name)) << name;
    for (const std::string& name : change.gone) EXPECT_FALSE(screen.h.find_id("channel-edit-" + name)) << name;
    if (change.check) change.check(screen);
    EXPECT_TRUE(screen.h.memo_differences().empty());
  }
}

// Ten categories of 49 channels each after the sample's own: 500 rows in
// the tree, of which a screen shows about fifteen.
Sample with_many_channels() {
  Sample sm = sample();
  sm.state.layer_animations.motion_allowed = false;
  std::vector<Channel>& channels = sm.state.server_channels[id(40)];
  // One byte cannot number 500 channels, so the number is spread over two bytes of the id. For
  // example, 499 is 1 × 256 + 243, which sets bytes 10 and 11 to 243 and 1. Numbers 0 to 499
  // therefore all give different ids.
  const auto numbered = [](std::uint32_t n) {
    Id i = id(200);
    i.bytes[10] = static_cast<std::uint8_t>(n);
    i.bytes[11] = static_cast<std::uint8_t>(n >> 8);
    return i;
  };
  // One counter runs through categories and channels alike, so the positions rise in the order in
  // which the rows are added, and "canal-499" ends the list.
  std::int32_t position = 100;
  for (std::uint32_t g = 0; g < 10; ++g) {
    Channel category;
    // Each category takes the first number of its block of 50 and its channels take the other 49.
    // This is why the tests that look for "canal-" rows skip the multiples of 50.
    category.id = numbered(g * 50);
    category.guild_id = id(40);
    category.name = "grupo-" + std::to_string(g);
    category.channel_type = records::ChannelType::category;
    category.position = position++;
    // Copied and not moved, because the loop below still reads the category's id for each
    // channel's parent.
    channels.push_back(category);
    for (std::uint32_t c = 1; c < 50; ++c) {
      Channel channel;
      channel.id = numbered(g * 50 + c);
      channel.guild_id = id(40);
      channel.parent_id = category.id;
      channel.name = "canal-" + std::to_string(g * 50 + c);
      channel.position = position++;
      channels.push_back(std::move(channel));
    }
  }
  return sm;
}

// Only the rows in view are built, and at the end of the list the last
// channel stands where the whole list puts it: 20 px above the pane's
// bottom, its neighbours 4 px apart.
TEST(ServerChannelsSection, HundredsOfChannelsBuildOnlyTheRowsInViewDownToTheLast) {
  Screen screen(with_many_channels().state);
  open_section(screen, 2);
  // Counts the rows that exist by looking up the edit button of each added channel. A row that was
  // not built has no button to find, so the result measures the work done and not the length of
  // the list.
  const auto built = [&] {
    std::size_t n = 0;
    for (std::uint32_t k = 1; k < 500; ++k)
      if (k % 50 && screen.h.find_id("channel-edit-canal-" + std::to_string(k))) ++n;
    return n;
  };
  EXPECT_LT(built(), 40u) << "of 490 channels";
  EXPECT_TRUE(screen.h.find_text("Dica: dá para mover direto na lista do servidor, arrastando o canal com o mouse."));
  const auto first = screen.h.find_id("channel-edit-boas-vindas"), second = screen.h.find_id("channel-edit-leituras");
  ASSERT_TRUE(first && second);
  // The distance between two neighbouring rows at the top is the measure for the end of the list,
  // where the last two rows must be the same distance apart.
  const float pitch = second->y - first->y;
  // The distance is far beyond the length of the list, so the list stops at its end whatever the
  // height of its rows.
  screen.h.scroll(first->center(), {tk::ScrollDelta::Unit::Pixels, 0, -100000});
  EXPECT_LT(built(), 40u);
  const auto last = screen.h.find_id("channel-edit-canal-499"), before = screen.h.find_id("channel-edit-canal-498");
  ASSERT_TRUE(last && before);
  EXPECT_FLOAT_EQ(last->y - before->y, pitch);
  // The button is 6 px inside its row; the list scrolls by whole pixels.
  const auto list = screen.h.find_id("server-channels");
  ASSERT_TRUE(list);
  // Takes the bottom edge of the last row, which is the button's bottom plus 6, from the bottom
  // edge of the list; 20 px must be left. The half pixel of tolerance is for the rounding of the
  // scroll offset.
  EXPECT_NEAR(list->y + list->height - (last->y + last->height + 6), 20, 0.5f);
  EXPECT_TRUE(screen.h.memo_differences().empty());
  EXPECT_TRUE(views::testing::save_png(screen.h, "server_settings_channels_end"));
}

// As the list scrolls, the channel rows still in view are appended as they
// were recorded, not drawn again widget by widget: only those that come
// into view, the one under the pointer and those the list's edges cut are.
TEST(ServerChannelsSection, ScrollingAppendsTheRowsStillInViewAsRecorded) {
  Sample sm = with_many_channels();
  sm.state.selected_server = id(40);
  ServerSettings ss;
  ss.server_id = id(40);
  ss.section = 2;
  // The section is built alone, without the screen and its messages, so the selected server and
  // the settings are set by hand above. The function captures both objects by reference and runs
  // again for later frames, so they must outlive the harness.
  tk::testing::Harness h = views::testing::harness([&] { return server_channels_section(sm.state, ss); }, {900, 700});
  const tk::Point over{450, 350};
  // The rows whose edit button lies in the window.
  const auto shown = [&] {
    // Counts only rows whose button lies wholly between 0 and 700, the height of the window. Rows
    // cut by an edge may be drawn anew and must not raise the number expected to be appended.
    std::size_t n = 0;
    for (std::uint32_t k = 1; k < 500; ++k)
      if (const auto b = h.find_id("channel-edit-canal-" + std::to_string(k)); k % 50 && b && b->y >= 0 && b->bottom() <= 700) ++n;
    return n;
  };
  // Each row's drawing is kept once it came out the same two frames in a row.
  for (int turn = 0; turn < 3; ++turn) h.scroll(over, {tk::ScrollDelta::Unit::Pixels, 0, -60});
  for (float dy : {-60.f, 60.f, -120.f}) {
    SCOPED_TRACE(dy);
    // The counters are cleared just before the scroll, so that they hold the work of this one step
    // and nothing from the warming up or the step before.
    tk::lazy_work() = {};
    h.scroll(over, {tk::ScrollDelta::Unit::Pixels, 0, dy});
    // Keeps the next check meaningful: with six rows or fewer in view, its allowance of six would
    // be met even if nothing had been appended.
    ASSERT_GE(shown(), 10u);
    // The allowance of six covers the rows that the scroll brings in, the one under the pointer
    // and those at the edges. With 14 rows in view, for example, at least 8 must have been
    // appended as recorded.
    EXPECT_GE(tk::lazy_work().appended + 6, shown()) << "of the channel rows in view";
  }
  EXPECT_TRUE(h.memo_differences().empty());
}

// The rows the channel list built from their models since its rows last
// changed.
std::size_t channel_rows_made(tk::testing::Harness& h) {
  // An operation is handed each scrollable part of the view in turn. This one keeps the count of
  // the list with the right id and type, skipping other scrollables, for which the cast gives
  // null, and those without an id. The optional tells "no such list" from "no rows made".
  struct Read final : tk::Operation {
    std::optional<std::size_t> made;
    void scrollable(tk::operation::Scrollable& state, const std::string* id, tk::Rect, tk::Rect, tk::Vector) override {
      if (auto* s = dynamic_cast<tk::widget::VirtualList::State*>(&state); s && id && *id == "server-channels")
        made = s->work.made;
    }
  } read;
  h.operate(read);
  if (!read.made) throw std::runtime_error("no channel list shown");
  return *read.made;
}

// The list is put away while another section shows: entered again, it makes
// none of its rows anew. Put away scrolled, it comes back at its first row,
// where it stood when new.
TEST(ServerChannelsSection, EnteredAgainItMakesNoRowAnewAndShowsFromItsFirstRow) {
  Screen screen(with_many_channels().state);
  open_section(screen, 2);
  const auto first = screen.h.find_id("channel-edit-boas-vindas");
  ASSERT_TRUE(first);
  for (std::uint8_t other : {std::uint8_t{0}, std::uint8_t{4}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(other));
    // Scrolled down and back: at its first row again.
    screen.h.scroll(first->center(), {tk::ScrollDelta::Unit::Pixels, 0, -600});
    screen.h.scroll(first->center(), {tk::ScrollDelta::Unit::Pixels, 0, 600});
    // Read after the way down and back, because scrolling makes rows of its own. From here on,
    // only leaving the section and entering it again could raise the count.
    const std::size_t made = channel_rows_made(screen.h);
    screen.send({MessageTag::server_settings_tab, other});
    EXPECT_FALSE(screen.h.find_id("server-channels"));
    screen.send({MessageTag::server_settings_tab, std::uint8_t{2}});
    EXPECT_EQ(channel_rows_made(screen.h), made) << "no row made since the list came back to its start";
    // Compares the whole rectangle with the one from the first showing, so the row has to be in
    // the same place and not merely somewhere on screen.
    EXPECT_EQ(screen.h.find_id("channel-edit-boas-vindas"), first);
    EXPECT_TRUE(screen.h.memo_differences().empty());
  }
  // Scrolls far enough to take the first row out of the built range. The steps below can then tell
  // "still scrolled" from "back at the start" by whether that row is found.
  screen.h.scroll(first->center(), {tk::ScrollDelta::Unit::Pixels, 0, -3000});
  ASSERT_FALSE(screen.h.find_id("channel-edit-boas-vindas"));
  // Chosen again while shown, it stays where it was scrolled to.
  screen.send({MessageTag::server_settings_tab, std::uint8_t{2}});
  EXPECT_FALSE(screen.h.find_id("channel-edit-boas-vindas"));
  screen.send({MessageTag::server_settings_tab, std::uint8_t{0}});
  screen.send({MessageTag::server_settings_tab, std::uint8_t{2}});
  // Choosing the section that already shows kept the scroll offset; going through another section
  // drops it. The two cases differ only in the detour through section 0.
  EXPECT_EQ(screen.h.find_id("channel-edit-boas-vindas"), first) << "put away scrolled, back at its first row";
  EXPECT_TRUE(screen.h.memo_differences().empty());
}

TEST(ServerChannelsSection, ListsTheTreeWithItsButtonsAndOpensTheChannelEditor) {
  Sample sm = sample();
  Channel lower;
  lower.id = id(57);
  lower.guild_id = id(40);
  // A lower-case name with letters outside ASCII: the tree shows categories in capitals, and
  // "ação" has to become "AÇÃO", which converting ASCII letters alone would not give.
  lower.name = "ação";
  lower.channel_type = records::ChannelType::category;
  lower.position = 3;
  sm.state.server_channels[id(40)].push_back(lower);
  Screen screen(std::move(sm.state));
  open_section(screen, 2);
  EXPECT_TRUE(screen.h.find_text("Dica: dá para mover direto na lista do servidor, arrastando o canal com o mouse."));
  for (const char* name : {"CONVERSA", "SALAS", "AÇÃO", "boas-vindas", "Sala de leitura", "avisos"})
    EXPECT_TRUE(screen.h.find_text(name)) << name;
  // Channels in a category stand further right; categories and the channels outside them do not.
  const float nested = screen.h.find_id("channel-glyph-boas-vindas")->x, flat = screen.h.find_id("channel-glyph-avisos")->x;
  EXPECT_EQ(nested - flat, 16);
  // The ids use the stored name "Conversa", although the row shows "CONVERSA". The category's
  // glyph starts at the same x as that of a channel outside the categories, 16 px left of the
  // nested ones.
  EXPECT_EQ(screen.h.find_id("channel-glyph-Conversa")->x, flat);

  ASSERT_TRUE(screen.h.click_text("Criar categoria"));
  ASSERT_TRUE(screen.state().channel_editor);
  // The editor opens with the kind that its button stands for: 2 from "Criar categoria" and 0 from
  // the button that creates a channel.
  EXPECT_EQ(screen.state().channel_editor->kind, 2);
  close_layer(screen);
  ASSERT_TRUE(screen.h.click_id("settings-create-channel"));  // the sidebar has its own "Criar canal"
  ASSERT_TRUE(screen.state().channel_editor);
  EXPECT_EQ(screen.state().channel_editor->kind, 0);
  EXPECT_FALSE(screen.state().channel_editor->parent);
  // The editor is drawn over the settings that opened it: its own button takes the press.
  ASSERT_TRUE(screen.h.click_text("Cancelar"));
  EXPECT_FALSE(screen.state().channel_editor);
  screen.h.advance(std::chrono::milliseconds(600));
  // Cancelling the editor must close that layer alone. The settings under it stay open, and the
  // clicks below need them.
  ASSERT_TRUE(screen.state().server_settings);

  // A category adds and edits, a channel or room edits and deletes (after asking, in the editor).
  EXPECT_FALSE(screen.h.find_id("channel-delete-Conversa"));
  EXPECT_FALSE(screen.h.find_id("channel-add-avisos"));
  ASSERT_TRUE(screen.h.click_id("channel-add-Salas"));
  ASSERT_TRUE(screen.state().channel_editor);
  // A category's add button passes the category on as the parent: 54 is "Salas". The general
  // button above left the parent empty.
  EXPECT_EQ(screen.state().channel_editor->parent, id(54));
  close_layer(screen);
  ASSERT_TRUE(screen.h.click_id("channel-edit-Conversa"));
  ASSERT_TRUE(screen.state().channel_editor);
  EXPECT_EQ(screen.state().channel_editor->channel, id(50));
  close_layer(screen);
  ASSERT_TRUE(screen.h.click_id("channel-delete-Sala de leitura"));
  ASSERT_TRUE(screen.state().channel_editor);
  EXPECT_EQ(screen.state().channel_editor->channel, id(56));
  // The bin does not delete anything itself. It opens the editor on the channel with its delete
  // question already raised, so the deletion still takes a second press there.
  EXPECT_TRUE(screen.state().channel_editor->delete_armed);
  for (const ChatAction& a : screen.actions())
    EXPECT_NE(a.tag, ActionTag::delete_channel) << "nothing is deleted before the editor's confirmation";
}

records::Role role(std::uint8_t n, std::string name, std::string color) {
  records::Role r;
  r.id = id(n);
  r.name = std::move(name);
  r.color = std::move(color);
  return r;
}

// The owner Lia joined last; Bruno, who reads, first; then Carla, then Ana.
Sample with_members() {
  Sample sm = sample();
  const json::Time t = sm.now;
  auto member = [&](UserProfile u, std::int64_t joined, std::vector<Role> roles) {
    Member m;
    m.user = std::move(u);
    // The second argument counts days on a scale where 400 is now. Bruno's 100 puts him 300 days
    // back, Carla's 200 puts her 200 days back, Ana's 300 puts her 100 days back, and Lia's 400 is
    // the present moment.
    m.joined_at = json::Time{t.seconds - 86'400 * (400 - joined), 0};
    m.roles = std::move(roles);
    return m;
  };
  sm.state.server_roles[id(40)] = {role(90, "Leitores", "#5b8def"), role(91, "Moderação", "#44c795")};
  Member owner = member(views::testing::person(1, "Lia Martins", "lia"), 400, {});
  owner.is_owner = true;
  // The stored order, Ana, Lia, Bruno, Carla, differs on purpose from the order the table shows,
  // so the sorting can be seen. Tests reach members by index, 0 for Ana, 2 for Bruno and 3 for
  // Carla, so new members belong at the end.
  sm.state.server_members[id(40)] = {member(views::testing::person(2, "Ana Souza", "ana"), 300, {}), owner,
                                     member(views::testing::person(3, "Bruno Lima", "bruno"), 100, {role(90, "Leitores", "#5b8def")}),
                                     member(views::testing::person(4, "Carla Dias", "carla"), 200, {})};
  return sm;
}

// Each kind of edit uses the text, the id or neither, and the rest stays empty. An empty id is
// also a value in itself: for the role filter it means that every role is shown.
ChatMessage members_edit(ServerSettingsEdit::Kind kind, std::optional<std::string> text, std::optional<Id> role = std::nullopt) {
  ServerSettingsEdit e;
  e.kind = kind;
  e.text = std::move(text);
  e.id = role;
  return {MessageTag::server_settings_edit, std::move(e)};
}

TEST(ServerMembersList, ATableOfEveryMemberSearchedAndFilteredTheOwnerFirst) {
  Sample sm = with_members();
  // Taken before the state is moved into the screen, after which this sample must not be read any
  // more.
  const json::Time bruno_joined = sm.state.server_members[id(40)][2].joined_at;
  Screen screen(std::move(sm.state));
  open_section(screen, 4);
  for (const char* text : {"4 membros", "Membro", "Cargos", "Entrou em", "Todos os cargos", "Dono", "@bruno"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  EXPECT_TRUE(screen.h.find_text(long_date_label(local_day(bruno_joined), i18n::current_language()))) << "the join date";
  std::vector<float> rows;
  // The names are listed in the order expected on screen, so their heights must already be sorted:
  // Lia first as the owner although she joined last, then Bruno, Carla and Ana by the time they
  // joined.
  for (const char* name : {"@lia", "@bruno", "@carla", "@ana"}) rows.push_back(screen.h.find_text(name)->y);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "the owner, then by the time they joined";
  EXPECT_FALSE(screen.h.find_id("member-actions-lia")) << "the owner's own row";
  EXPECT_TRUE(screen.h.find_id("member-actions-ana"));

  struct Case {
    const char* search;
    std::optional<Id> role;
    std::vector<std::string> shown, hidden;
  };
  // Blanks at the ends and any number of leading @ signs are dropped and case is ignored, so "
  // @@BRU" searches for "bru", and "@" alone hides nobody. The blank after the sign in "@ bru" and
  // the sign at the end of "a@" stay and match nothing. With "car" and role 90 both conditions
  // must hold: Carla matches the text but lacks the role.
  for (const Case& c : std::vector<Case>{
           {"  @@BRU", std::nullopt, {"@bruno"}, {"@ana", "@lia"}},
           {"@", std::nullopt, {"@ana", "@bruno", "@lia"}, {}},
           {"   ", std::nullopt, {"@ana", "@carla"}, {}},
           {"@ bru", std::nullopt, {}, {"@bruno"}},
           {"a@", std::nullopt, {}, {"@ana", "@carla"}},
           {"souza", std::nullopt, {"@ana"}, {"@bruno"}},
           {"", id(90), {"@bruno"}, {"@ana", "@lia"}},
           {"car", id(90), {}, {"@carla", "@bruno"}},
       }) {
    screen.send(members_edit(ServerSettingsEdit::Kind::member_search, std::string(c.search)));
    // Both filters are set in every case, the role even when it is empty, so nothing of the
    // previous case is left over.
    screen.send(members_edit(ServerSettingsEdit::Kind::member_role_filter, std::nullopt, c.role));
    for (const std::string& name : c.shown) EXPECT_TRUE(screen.h.find_text(name)) << c.search << ": " << name;
    for (const std::string& name : c.hidden) EXPECT_FALSE(screen.h.find_text(name)) << c.search << ": " << name;
    // The count is that of the whole server: it does not shrink with the search and stays even
    // when no row matches.
    EXPECT_TRUE(screen.h.find_text("4 membros")) << c.search;
    EXPECT_TRUE(screen.h.find_text("Entrou em")) << c.search;
  }
}

// The table's rows are kept from frame to frame: each follows a change of
// anything it shows while the table is on screen.
TEST(ServerMembersList, RowsFollowEverythingTheyShow) {
  Sample sm = with_members();
  const json::Time bruno_joined = sm.state.server_members[id(40)][2].joined_at;
  // Both forms of the date are made beforehand with the language passed in, so they do not depend
  // on which language is current when the rows are checked.
  const std::string joined_pt = long_date_label(local_day(bruno_joined), static_cast<std::uint8_t>(settings::Language::pt_br));
  const std::string joined_en = long_date_label(local_day(bruno_joined), static_cast<std::uint8_t>(settings::Language::en));
  sm.state.layer_animations.motion_allowed = false;
  sm.state.prefs.show_members = false;  // the members panel beside the conversation lists them too
  Screen screen(std::move(sm.state));
  open_section(screen, 4);
  ASSERT_TRUE(screen.h.find_text("@bruno"));
  const auto member = [](ChatState& s, const char* username) -> Member& {
    for (Member& m : s.server_members[id(40)])
      if (m.user.username == username) return m;
    throw std::logic_error(username);
  };
  // A member carries copies of their roles, and the row shows those. The changes must therefore be
  // made in Bruno's record; the server's list of roles is a separate copy.
  const auto leitores = [&](ChatState& s) -> Role& { return member(s, "bruno").roles.at(0); };
  // Each entry names a change, makes it, and lists the texts that must then appear and those that
  // must be gone. Changes that can only be seen in the drawing, such as a picture, a colour or the
  // palette, list no texts.
  views::testing::expect_rows_follow(
      screen.state(), [](const ChatState& s) { return chat_view(s, 1280, 800); }, {1280, 800},
      {
          {"a nickname", [&](ChatState& s) { member(s, "ana").nickname = "Aninha"; }, {"Aninha"}, {"Ana Souza"}},
          {"the name", [&](ChatState& s) { member(s, "ana").user.display_name = "Ana Prado"; }, {"Ana Prado"},
           {"Ana Souza"}},
          {"the username", [&](ChatState& s) { member(s, "bruno").user.username = "bruno.lima"; }, {"@bruno.lima"},
           {"@bruno"}},
          {"the picture", [&](ChatState& s) { views::testing::fetched_avatar(member(s, "carla").user); }},
          {"a role's name", [&](ChatState& s) { leitores(s).name = "Leitura"; }, {"Leitura"}},
          {"a role's colour", [&](ChatState& s) { leitores(s).color = "#e06c75"; }},
          {"the owner",
           [&](ChatState& s) {
             // Both flags change together, so that there is exactly one owner before and after.
             member(s, "lia").is_owner = false;
             member(s, "ana").is_owner = true;
           }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {"Owner", joined_en},
           {"Dono", joined_pt}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
      });
}

TEST(MemberActionsMenu, GivesARoleAndRemovesTheMemberFromTheirRow) {
  Screen screen(with_members().state);
  open_section(screen, 4);
  ASSERT_TRUE(screen.h.click_id("member-actions-bruno"));
  EXPECT_EQ(screen.state().server_settings->member_menu, id(3));
  ASSERT_TRUE(screen.h.find_id("member-menu"));
  EXPECT_TRUE(screen.h.find_text("Expulsar"));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Moderação"));
  auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  // The flag is true because Bruno has only role 90, so pressing role 91 gives it to him. The
  // request names the server, the member and the role.
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::toggle_member_role, MemberRole{id(40), id(3), id(91), true, {}}}));
  EXPECT_EQ(screen.state().server_settings->member_menu, id(3)) << "the menu stays open";

  // Opening another member's menu closes the first; a press beside it closes it.
  screen.send(members_edit(ServerSettingsEdit::Kind::member_menu, std::nullopt, id(2)));
  EXPECT_EQ(screen.state().server_settings->member_menu, id(2));
  // The point lies outside the menu, near the lower left corner. The press has to close the menu
  // without leaving the settings.
  screen.h.click({40, 760});
  EXPECT_FALSE(screen.state().server_settings->member_menu);
  EXPECT_FALSE(screen.h.find_id("member-menu"));

  ASSERT_TRUE(screen.h.click_id("member-actions-carla"));
  ASSERT_TRUE(screen.h.click_text("Expulsar"));
  actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::remove_member, ServerItem{id(40), id(4), {}}}));

  // Without loaded roles the menu holds only "Expulsar".
  screen.state().server_roles.erase(id(40));
  redraw(screen);
  // The menu is still open on Carla after the request to remove her, so the same menu can be
  // checked again once the roles are gone.
  EXPECT_TRUE(screen.h.find_text("Expulsar"));
  EXPECT_FALSE(screen.h.find_text("Moderação"));
}

TEST(ServerSettingsShell, TheSearchKeepsTheSectionsItFindsAndTheBodyStays) {
  Screen screen(sample().state);
  open_section(screen, 2);
  const std::vector<std::string> labels = {"Visão geral", "Banner", "Cargos", "Membros", "Convites", "Emojis",
                                           "Transferir propriedade", "Excluir servidor"};
  for (const std::string& text : labels) EXPECT_TRUE(screen.h.find_text(text)) << text;
  ASSERT_TRUE(screen.h.click_id("server-settings-search"));
  screen.h.type_text("convite");
  EXPECT_EQ(screen.state().server_settings->search, "convite");
  struct Case {
    const char* search;
    std::vector<std::string> kept;
  };
  // The search looks at more than the visible labels: "permiss" finds "Cargos" and "apaga" finds
  // "Excluir servidor", though neither word is in the label. Case and outer blanks are ignored,
  // but accents count, so "visao" does not find "Visão geral".
  for (const Case& c : std::vector<Case>{{"convite", {"Convites"}},
                                         {"permiss", {"Cargos"}},
                                         {"apaga", {"Excluir servidor"}},
                                         {" BANNER ", {"Banner"}},
                                         {"visao", {}},
                                         {"zzz", {}}}) {
    screen.send(members_edit(ServerSettingsEdit::Kind::search_typed, std::string(c.search)));
    for (const std::string& text : labels) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), text) != c.kept.end();
      EXPECT_EQ(screen.h.find_text(text).has_value(), kept) << c.search << ": " << text;
    }
    EXPECT_TRUE(screen.h.find_text("Criar canal")) << c.search << ": the body stays";
    EXPECT_TRUE(screen.h.find_text("Voltar")) << c.search;
  }
  ASSERT_TRUE(screen.h.click_text("Voltar"));
  EXPECT_FALSE(screen.state().server_settings);
  EXPECT_TRUE(screen.h.click_text("leituras")) << "the screen answers again";
}

TEST(ServerOverviewSection, CountsTheNameInCharactersAndSavesWithEnterInEitherField) {
  Screen screen(sample().state);
  open_section(screen, 0);
  for (const char* text : {"Nome", "De 2 a 100 caracteres. Todo mundo no servidor vê a troca.", "14/100", "PNG ou JPEG, até 64 KB",
                           "Tópico do #avisos", "O tópico aparece no cabeçalho do canal.", "Sobre o que é o canal"})
    EXPECT_TRUE(screen.h.find_text(text)) << text;
  struct Case {
    std::string typed;
    const char* counter;
  };
  // "Maçã" has 4 characters but takes 6 bytes in UTF-8, so a count of bytes would show 6. The 120
  // letters are cut to the limit and read "100/100".
  for (const Case& c : {Case{"Maçã", "4/100"}, Case{"", "0/100"}, Case{std::string(120, 'x'), "100/100"}}) {
    screen.send(members_edit(ServerSettingsEdit::Kind::name, c.typed));
    EXPECT_TRUE(screen.h.find_text(c.counter)) << c.counter;
  }
  // Puts a valid name back after the cases above, the last of which left a hundred letters in the
  // field.
  screen.send(members_edit(ServerSettingsEdit::Kind::name, std::string("Clube da Leitura")));
  for (const char* field : {"server-settings-name", "server-settings-topic"}) {
    screen.actions();
    ASSERT_TRUE(screen.h.click_id(field)) << field;
    screen.key(tk::Key::named(tk::Named::Enter));
    const auto actions = screen.actions();
    ASSERT_EQ(actions.size(), 1u) << field;
    // Enter in the topic field sends the overview as a whole, so the name typed earlier goes along
    // with it.
    EXPECT_EQ(actions[0].as<ServerOverview>().name, "Clube da Leitura") << field;
  }
  screen.actions();
  ASSERT_TRUE(screen.h.click_id("server-icon-button"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::pick_server_icon, id(40)}));
}

TEST(ServerOverviewSection, TheTopicFollowsTheFirstTextChannel) {
  // The first case removes "avisos", which stands outside the categories and otherwise comes
  // first, so the topic moves on to "boas-vindas" inside one. The second leaves no text channel,
  // and the block must then be missing and not merely empty.
  struct Case {
    const char* name;
    std::function<void(std::vector<Channel>&)> change;
    const char* topic;  // none: no topic block
  };
  for (const Case& c : std::vector<Case>{
           {"channels in categories only", [](std::vector<Channel>& l) { std::erase_if(l, [](const Channel& x) { return x.id == id(55); }); },
            "Tópico do #boas-vindas"},
           {"no text channel",
            [](std::vector<Channel>& l) {
              std::erase_if(l, [](const Channel& x) { return x.channel_type == records::ChannelType::text; });
            },
            nullptr},
       }) {
    Sample sm = sample();
    c.change(sm.state.server_channels[id(40)]);
    Screen screen(std::move(sm.state));
    open_section(screen, 0);
    EXPECT_TRUE(screen.h.find_text("Nome")) << c.name;
    if (c.topic) EXPECT_TRUE(screen.h.find_text(c.topic)) << c.name;
    EXPECT_EQ(screen.h.find_id("server-settings-topic").has_value(), c.topic != nullptr) << c.name;
  }
}

TEST(ServerInvitesSection, AFailedLoadSaysSoAndLoadsAgain) {
  Screen screen(sample().state);
  open_section(screen, 5);
  TransferMessage failed;
  failed.kind = TransferMessage::Kind::invites;
  failed.failed = true;
  // The section shows the text of the failure as it came. The empty-list sentence must stay away,
  // since a failed load says nothing about how many invitations there are.
  failed.text = "Sem conexão com o servidor.";
  screen.send({MessageTag::server_transfer, failed});
  EXPECT_TRUE(screen.h.find_text("Sem conexão com o servidor."));
  EXPECT_FALSE(screen.h.find_text("Nenhum convite valendo agora.")) << "a failure is not an empty list";
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Tentar de novo"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], (ChatAction{ActionTag::load_server_invites, id(40)}));
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
}

// The headings of the members' and the invitations' tables show whole in
// the smallest window, in every language.
TEST(ServerSectionTables, HeadingsShowWholeInTheSmallestWindow) {
  struct Table {
    std::uint8_t section;
    std::vector<const char*> headings;
  };
  const Table tables[] = {{4, {"Membro", "Cargos", "Entrou em"}}, {5, {"Código", "Criado por", "Usos", "Expira"}}};
  for (std::uint8_t language = 0; language < 7; ++language) {
    // The language is shared by the whole program, so it is set before each screen is built and
    // put back after the loops. The check inside uses EXPECT, which does not leave the test, so a
    // failing heading cannot skip that last step.
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const Table& t : tables) {
      Screen screen(with_members().state, {800, 480});
      open_section(screen, t.section);
      std::vector<std::string> drawn;
      for (const auto& run : views::testing::drawn_text_runs(screen.h, true)) drawn.push_back(run.text);
      for (const char* heading : t.headings) {
        // Compares whole strings: a heading that was shortened to fit its column would be drawn as
        // a different text and not be found.
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), i18n::tr(heading)), drawn.end())
            << i18n::tr(heading) << " in " << int(language) << ": shown whole";
      }
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(ServerTransferSection, AMemberWithoutATitleIsShownWithTheDayTheyJoined) {
  Sample sm = with_members();
  // Ana's title is only blanks and counts as none, so her row falls back to the day she joined.
  // Carla's title has a real word in it and is shown with its outer blanks untouched.
  sm.state.server_members[id(40)][0].title = "   ";
  sm.state.server_members[id(40)][3].title = " Revisora ";
  const json::Time joined = sm.state.server_members[id(40)][0].joined_at;
  Screen screen(std::move(sm.state));
  open_section(screen, 7);
  EXPECT_TRUE(screen.h.find_text("Membro desde " + long_date_label(local_day(joined), i18n::current_language())));
  EXPECT_TRUE(screen.h.find_text(" Revisora ")) << "a title is shown as stored";
}

// The candidates' rows are kept from frame to frame: each follows a change of
// anything it shows while the section is on screen.
TEST(ServerTransferSection, CandidatesFollowEverythingTheyShow) {
  Sample sm = with_members();
  sm.state.layer_animations.motion_allowed = false;
  sm.state.prefs.show_members = false;  // the members panel beside the conversation lists them too
  Screen screen(std::move(sm.state));
  open_section(screen, 7);
  const auto member = [](ChatState& s, const char* username) -> Member& {
    for (Member& m : s.server_members[id(40)])
      if (m.user.username == username) return m;
    throw std::logic_error(username);
  };
  // The entries about joining, leaving and order are here because this list remembers its rows'
  // keys between frames. A key list that is not renewed would go on showing the old members.
  views::testing::expect_rows_follow(
      screen.state(), [](const ChatState& s) { return chat_view(s, 1280, 800); }, {1280, 800},
      {
          {"a nickname", [&](ChatState& s) { member(s, "ana").nickname = "Aninha"; }, {"Aninha"}, {"Ana Souza"}},
          {"the name", [&](ChatState& s) { member(s, "ana").user.display_name = "Ana Prado"; }, {"Ana Prado"}, {"Ana Souza"}},
          {"the picture", [&](ChatState& s) { views::testing::fetched_avatar(member(s, "ana").user); }},
          {"a title", [&](ChatState& s) { member(s, "ana").title = "Revisora"; }, {"Revisora"}},
          {"chosen", [](ChatState& s) { s.server_settings->transfer_target = id(2); }, {"Transferir para Ana Souza"}},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {},
           {"Escolha quem vai receber"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
          // The list keeps its rows' keys while the members and the search hold.
          {"a member joins",
           [&](ChatState& s) {
             // Copies Ana's record before inserting, because an insertion at the front moves every
             // member and a reference to her would no longer be valid. The new person gets an id
             // of their own, 8, so that the rows stay distinct.
             Member m = member(s, "ana");
             m.user = views::testing::person(8, "Gabi Teles", "gabi");
             s.server_members[id(40)].insert(s.server_members[id(40)].begin(), std::move(m));
           },
           {"Gabi Teles"}},
          {"a member leaves",
           [](ChatState& s) { std::erase_if(s.server_members[id(40)], [](const Member& m) { return m.user.username == "ana"; }); },
           {}, {"Ana Souza"}},
          {"members reordered", [](ChatState& s) { std::reverse(s.server_members[id(40)].begin(), s.server_members[id(40)].end()); }},
          {"searched", [](ChatState& s) { s.server_settings->transfer_search = "bruno"; }, {"Bruno Lima"}, {"Ana Souza"}},
      });
}

// The candidates' list keeps its rows' keys while the members, the user and
// the search hold, and takes the new ones when the members move.
TEST(ServerTransferSection, TheCandidatesKeysFollowTheMembersOrder) {
  Sample sm = with_members();
  sm.state.layer_animations.motion_allowed = false;
  Screen screen(std::move(sm.state));
  open_section(screen, 7);
  // Reads the key of the first row the list has built, straight from the list's state. If the list
  // is not on screen the result is empty, which is equal to none of the expected keys.
  const auto first_key = [&] {
    struct Read final : tk::Operation {
      std::optional<std::uint64_t> key;
      void scrollable(tk::operation::Scrollable& state, const std::string* id, tk::Rect, tk::Rect, tk::Vector) override {
        if (auto* s = dynamic_cast<tk::widget::VirtualList::State*>(&state); s && id && *id == "transfer-candidates")
          key = s->keys[s->first];
      }
    } read;
    screen.h.operate(read);
    return read.key;
  };
  // The expected key is computed as a row key of the person's id alone, so the comparison tells
  // which member a row stands for without looking at its text.
  const auto key_of = [](const Id& person) { return std::optional<std::uint64_t>(RowKey().add(person).value()); };
  // The stored order is Ana, Lia, Bruno, Carla, and Lia is the user and no candidate. Reversed
  // below it becomes Carla, Bruno, Lia, Ana, so the first key changes from person 2 to person 4.
  EXPECT_EQ(first_key(), key_of(id(2))) << "Ana, the first member who is not the user";
  redraw(screen);
  EXPECT_EQ(first_key(), key_of(id(2)));
  std::vector<Member>& members = screen.state().server_members[id(40)];
  std::reverse(members.begin(), members.end());
  redraw(screen);
  EXPECT_EQ(first_key(), key_of(id(4))) << "Carla, first now";
}

// A server of one person with one channel and one role: every count of it
// reads in the singular, and the plural stays for every other number.
TEST(ServerCounts, OneOfAnythingReadsInTheSingular) {
  Sample sm = with_members();
  ChatState& s = sm.state;
  // The server's count and the list of its members are separate values, so the test lowers both to
  // one; the same holds where both go up to two below.
  s.servers[0].member_count = 1;
  s.server_members[id(40)].resize(1);
  s.online_users.clear();
  std::erase_if(s.server_channels[id(40)], [](const Channel& c) { return c.id != id(51); });
  s.server_roles[id(40)].resize(1);
  // The state is moved through the reference, so from here on only screen.state() may be used and
  // neither the reference nor the sample.
  Screen screen(std::move(s));
  EXPECT_TRUE(screen.h.find_text("0 online · 1 membro")) << "the server's header";
  open_section(screen, 0);
  for (const char* text : {"membro", "canal", "cargo"}) EXPECT_TRUE(screen.h.find_text(text)) << text;
  for (const char* text : {"membros", "canais", "cargos"}) EXPECT_FALSE(screen.h.find_text(text)) << text;
  open_section(screen, 4);
  EXPECT_TRUE(screen.h.find_text("1 membro"));
  open_section(screen, 8);
  EXPECT_TRUE(screen.h.find_text("O único membro é removido."));
  EXPECT_TRUE(screen.h.find_text("O único canal e todas as mensagens são apagados."));

  // The changes need no redraw of their own: opening the section again sends messages after them.
  // Nobody was added to those online, so the header still begins with 0 while its members read in
  // the plural.
  screen.state().servers[0].member_count = 2;
  screen.state().server_members[id(40)].push_back(Member{user(7, "Fabiana Prado")});
  open_section(screen, 8);
  EXPECT_TRUE(screen.h.find_text("Os 2 membros são removidos."));
  EXPECT_TRUE(screen.h.find_text("0 online · 2 membros"));
}

}  // namespace
}  // namespace tegul::chat::views
