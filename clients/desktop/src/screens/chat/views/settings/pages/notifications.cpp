// "Notificações": whether the desktop's notices show, which messages raise
// one, what a notice shows and sounds like, the activity that counts and the
// unread count on the program's icon.
#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/row.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

// Names the tray setting to change, without a new value: 2 is the system notices and 3 the count
// on the icon. The receiver has to work out the new state from the present one.
ChatMessage tray(std::uint8_t edit) { return message(MessageTag::tray_setting, edit); }
// Like tray, a request to flip: the number picks the kind of activity, from 0 for friendships to 3
// for reactions, and no on or off value goes with it.
ChatMessage activity(std::uint8_t flag) { return message(MessageTag::toggle_activity, flag); }

// Values other than the two named sounds fall to the default and read as no sound.
std::string sound_name(settings::NotifySound sound) {
  switch (sound) {
    case settings::NotifySound::standard: return tr("Tegul (padrão)");
    case settings::NotifySound::soft: return tr("Discreto");
    default: return tr("Sem som");
  }
}

}  // namespace

Element notifications_page(const ChatState& s, float width) {
  const auto& p = s.prefs;
  // The same numbers appear in the rows below and in their messages. The rows are shown in the
  // order 1, 2, 0, so a row's place says nothing about its value.
  const auto scope = static_cast<std::uint8_t>(p.notify);
  // Ties the three parts of a choice to one number: the mark, the message and the row. The texts
  // arrive in Portuguese and are translated here, so callers must pass them untranslated.
  const auto choice = [&](std::uint8_t value, std::string_view title, std::string_view line) {
    return settings_radio_row(tr(title), tr(line), scope == value, message(MessageTag::notify, value));
  };
  // The sound row has two targets: this button sends a test notification, while pressing the row
  // around it moves on to the next sound. The chevron is only a sign for the second.
  Element sound_control = tk::row<ChatMessage>({small_button(assets::icon_volume, tr("Tocar"), message(MessageTag::test_notification)),
                                                icon(assets::icon_chevron_right, 16).style(&ui::muted_text_style)})
                              .spacing(10)
                              .align_items(tk::Alignment::Center);
  // Two switches here show the opposite of their stored value. The notices switch is on while
  // mute_notifications is false, and the one for hiding the text is on while notify_preview is
  // false. Their messages are requests to flip, so the inversion stays in the display and need not
  // be repeated when sending.
  std::vector<Element> left{
      divided_card({settings_row(assets::icon_bell, tr("Avisos do sistema"), tr("Aparecem mesmo com o Tegul minimizado ou na bandeja"),
                                 kit_switch(!p.tray.mute_notifications, tray(2)))}),
      settings_group_heading(tr("Mensagens")),
      divided_card({choice(1, "Só diretas e menções", "Padrão. Em servidor, só quando você é citado ou respondido."),
                    choice(2, "Todas as mensagens", "Inclui todos os canais não silenciados."),
                    choice(0, "Desligadas", "Nenhum aviso de mensagem. Pedidos e chamadas seguem à parte.")}),
      settings_group_heading(tr("No aviso")),
      divided_card({settings_row(std::nullopt, tr("Esconder o texto"), tr("O aviso mostra só \"Nova mensagem\""),
                                 kit_switch(!p.notify_preview, message(MessageTag::toggle_notify_preview))),
                    flat_row(settings_row(std::nullopt, tr("Som"), sound_name(p.notify_sound), std::move(sound_control)),
                             message(MessageTag::cycle_notify_sound))}),
  };
  const auto& a = p.activity;
  // The four activity switches must keep the numbers 0 to 3 paired with the field each one shows;
  // a mismatch would show one kind and flip another. Rows given empty braces have no second line.
  std::vector<Element> right{
      settings_group_heading(tr("Atividade")),
      divided_card({settings_row(assets::icon_user_plus, tr("Amizades"), tr("Pedido aceito"), kit_switch(a.friends, activity(0))),
                    settings_row(assets::icon_phone_missed, tr("Chamadas perdidas"), {}, kit_switch(a.missed_calls, activity(1))),
                    settings_row(assets::icon_users, tr("Convites e entradas em grupo"), {}, kit_switch(a.groups, activity(2))),
                    settings_row(assets::icon_smile, tr("Reações às minhas mensagens"),
                                 tr("Desligado por padrão, para não encher a lista"), kit_switch(a.reactions, activity(3)))}),
      settings_group_heading(tr("Selo na barra de tarefas")),
      divided_card({settings_row(assets::icon_grid_2x2, tr("Número de não lidas no ícone"), tr("Mostra \"9+\" acima de 9"),
                                 kit_switch(p.tray.taskbar_badge, tray(3)))}),
  };
  return responsive_pair(width, std::move(left), std::move(right));
}

}  // namespace tegul::chat::views
