/*
 * Takes the messages by value and leaves the chat state untouched.
 */
#include "media/attachment_media.hpp"

namespace tegul::media {

void forget_attachment_media(chat::ChatState&, std::vector<records::Message>) {}

}  // namespace tegul::media
