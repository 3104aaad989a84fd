// The dispatch of the inbox, the invite dialog, the GIF tab and the theme store.

#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {

bool update_subviews(ChatAction& action, ChatState& s, ChatMessage& m, Instant now) {
  switch (m.tag) {
    case MessageTag::inbox:
      if (auto sub = take_boxed(m.arg<InboxBox>())) action = inbox_update(s, std::move(*sub));
      return true;
    case MessageTag::copy_invite_link:
      if (auto sub = take_boxed(m.arg<InviteBox>())) action = invite_dialog_update(s, std::move(*sub));
      return true;
    case MessageTag::gif_picker:
      if (auto sub = take_boxed(m.arg<GifBox>())) {
        // A GIF played or pointed at from the view starts the clock now.
        if (sub->at == Instant{}) sub->at = now;
        action = gif_picker_update(s, std::move(*sub));
      }
      return true;
    case MessageTag::theme_gallery:
      if (auto sub = take_boxed(m.arg<ThemeStoreBox>())) action = theme_gallery_update(s, std::move(*sub));
      return true;
    default: return false;
  }
}

}  // namespace tegul::chat
