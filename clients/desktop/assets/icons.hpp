// The icon glyphs of the "lucide" icon font that the views draw, by code point.
// Each name says what the glyph shows; icon_glyphs() lists them with the glyph
// name the font's own code point map gives each one.
#pragma once

#include <span>
#include <string_view>

namespace tegul::assets {

// These code points lie in Unicode's private use area (U+E000 to U+F8FF), where only the font
// gives them a meaning, so text that holds them must be drawn in the lucide family. All are below
// 0x10000, so each is a single UTF-16 unit in a QString; in UTF-8 each takes three bytes, 0xE038
// being EE 80 B8. The list rises by value, and a new constant goes in at its place in that order.
inline constexpr char32_t icon_activity = 0xE038;
inline constexpr char32_t icon_arrow_down = 0xE042;
inline constexpr char32_t icon_at_sign = 0xE04E;
inline constexpr char32_t icon_ban = 0xE051;
inline constexpr char32_t icon_bell = 0xE059;
// Directly after its partner here (0xE059, then 0xE05A), but that is no rule: icon_phone is 0xE133
// and icon_phone_off 0xE138. Use the constant for each state instead of adding one to the other.
inline constexpr char32_t icon_bell_off = 0xE05A;
inline constexpr char32_t icon_camera = 0xE064;
inline constexpr char32_t icon_check = 0xE06C;
inline constexpr char32_t icon_chevron_down = 0xE06D;
inline constexpr char32_t icon_chevron_left = 0xE06E;
inline constexpr char32_t icon_chevron_right = 0xE06F;
inline constexpr char32_t icon_chevron_up = 0xE070;
inline constexpr char32_t icon_circle_alert = 0xE077;
inline constexpr char32_t icon_clock = 0xE087;
inline constexpr char32_t icon_contrast = 0xE09D;
inline constexpr char32_t icon_copy = 0xE09E;
inline constexpr char32_t icon_corner_up_left = 0xE0A7;
inline constexpr char32_t icon_download = 0xE0B2;
inline constexpr char32_t icon_ellipsis = 0xE0B6;
inline constexpr char32_t icon_external_link = 0xE0B9;
inline constexpr char32_t icon_eye = 0xE0BA;
inline constexpr char32_t icon_eye_off = 0xE0BB;
inline constexpr char32_t icon_file = 0xE0C0;
inline constexpr char32_t icon_file_text = 0xE0CC;
inline constexpr char32_t icon_film = 0xE0D0;
inline constexpr char32_t icon_flag = 0xE0D1;
inline constexpr char32_t icon_gamepad = 0xE0DF;
inline constexpr char32_t icon_gift = 0xE0E1;
inline constexpr char32_t icon_globe = 0xE0E8;
inline constexpr char32_t icon_grip_vertical = 0xE0EB;
inline constexpr char32_t icon_hash = 0xE0EF;
inline constexpr char32_t icon_headphones = 0xE0F1;
inline constexpr char32_t icon_heart = 0xE0F2;
inline constexpr char32_t icon_image = 0xE0F6;
inline constexpr char32_t icon_info = 0xE0F9;
inline constexpr char32_t icon_languages = 0xE0FE;
inline constexpr char32_t icon_layout_grid = 0xE0FF;
inline constexpr char32_t icon_link = 0xE102;
inline constexpr char32_t icon_loader = 0xE10A;
inline constexpr char32_t icon_lock = 0xE10B;
inline constexpr char32_t icon_log_out = 0xE10E;
inline constexpr char32_t icon_mail = 0xE10F;
inline constexpr char32_t icon_maximize = 0xE113;
inline constexpr char32_t icon_message_circle = 0xE116;
inline constexpr char32_t icon_message_square = 0xE117;
inline constexpr char32_t icon_mic = 0xE118;
inline constexpr char32_t icon_mic_off = 0xE119;
inline constexpr char32_t icon_minimize = 0xE11B;
inline constexpr char32_t icon_minus = 0xE11C;
inline constexpr char32_t icon_monitor = 0xE11D;
inline constexpr char32_t icon_moon = 0xE11E;
inline constexpr char32_t icon_pause = 0xE12E;
inline constexpr char32_t icon_phone = 0xE133;
inline constexpr char32_t icon_phone_missed = 0xE137;
inline constexpr char32_t icon_phone_off = 0xE138;
inline constexpr char32_t icon_play = 0xE13C;
inline constexpr char32_t icon_plus = 0xE13D;
inline constexpr char32_t icon_refresh_cw = 0xE145;
inline constexpr char32_t icon_rotate_ccw = 0xE148;
inline constexpr char32_t icon_rotate_cw = 0xE149;
inline constexpr char32_t icon_screen_share = 0xE14F;
inline constexpr char32_t icon_search = 0xE151;
inline constexpr char32_t icon_send = 0xE152;
inline constexpr char32_t icon_server = 0xE153;
inline constexpr char32_t icon_settings = 0xE154;
inline constexpr char32_t icon_shield = 0xE158;
inline constexpr char32_t icon_smartphone = 0xE163;
inline constexpr char32_t icon_smile = 0xE164;
inline constexpr char32_t icon_sun = 0xE178;
inline constexpr char32_t icon_trash = 0xE18E;
inline constexpr char32_t icon_triangle_alert = 0xE193;
inline constexpr char32_t icon_type = 0xE198;
inline constexpr char32_t icon_upload = 0xE19E;
inline constexpr char32_t icon_user = 0xE19F;
inline constexpr char32_t icon_user_check = 0xE1A0;
inline constexpr char32_t icon_user_minus = 0xE1A1;
inline constexpr char32_t icon_user_plus = 0xE1A2;
inline constexpr char32_t icon_user_x = 0xE1A3;
inline constexpr char32_t icon_users = 0xE1A4;
inline constexpr char32_t icon_video = 0xE1A5;
inline constexpr char32_t icon_video_off = 0xE1A6;
inline constexpr char32_t icon_volume = 0xE1AB;
inline constexpr char32_t icon_volume_x = 0xE1AC;
inline constexpr char32_t icon_wifi_off = 0xE1AF;
inline constexpr char32_t icon_x = 0xE1B2;
inline constexpr char32_t icon_zap = 0xE1B4;
inline constexpr char32_t icon_zoom_in = 0xE1B6;
inline constexpr char32_t icon_zoom_out = 0xE1B7;
// Up to icon_zoom_out the names also happen to be in alphabetical order; from here on they are
// not, so look for a constant's place by its value.
inline constexpr char32_t icon_crown = 0xE1D6;
inline constexpr char32_t icon_palette = 0xE1DD;
inline constexpr char32_t icon_image_plus = 0xE1F7;
inline constexpr char32_t icon_pencil = 0xE1F9;
inline constexpr char32_t icon_expand = 0xE21A;
inline constexpr char32_t icon_shrink = 0xE220;
inline constexpr char32_t icon_circle_check = 0xE226;
inline constexpr char32_t icon_forward = 0xE229;
inline constexpr char32_t icon_reply = 0xE22A;
inline constexpr char32_t icon_scan = 0xE257;
inline constexpr char32_t icon_pin = 0xE259;
inline constexpr char32_t icon_signal = 0xE25F;
inline constexpr char32_t icon_keyboard = 0xE284;
inline constexpr char32_t icon_accessibility = 0xE297;
inline constexpr char32_t icon_puzzle = 0xE29C;
inline constexpr char32_t icon_undo = 0xE2A1;
// Far from icon_pin: 0xE2B6 against 0xE259, a gap of 93.
inline constexpr char32_t icon_pin_off = 0xE2B6;
inline constexpr char32_t icon_smile_plus = 0xE301;
inline constexpr char32_t icon_sticker = 0xE302;
inline constexpr char32_t icon_flip_horizontal = 0xE35E;
inline constexpr char32_t icon_flip_vertical = 0xE360;
inline constexpr char32_t icon_check_check = 0xE38E;
inline constexpr char32_t icon_door_open = 0xE3D6;
inline constexpr char32_t icon_sparkles = 0xE412;
inline constexpr char32_t icon_app_window = 0xE426;
inline constexpr char32_t icon_panel_right = 0xE431;
inline constexpr char32_t icon_panel_top = 0xE435;
// A glyph of its own, not another name for icon_user, which is 0xE19F.
inline constexpr char32_t icon_user_round = 0xE468;
inline constexpr char32_t icon_key_round = 0xE4A3;
inline constexpr char32_t icon_grid_2x2 = 0xE4FF;
inline constexpr char32_t icon_layers = 0xE529;
inline constexpr char32_t icon_audio_lines = 0xE55A;
// Goes with icon_headphones (0xE0F1), though this name has no "s". It is the last of 121
// constants, the number of rows the icon table test expects; a new constant with its own row
// raises that number too.
inline constexpr char32_t icon_headphone_off = 0xE629;

// Ties a code point to its name in the font's map. The two views do not own their text, so it must
// outlive the row, as a string literal does. The tests hold the table to three rules: lucide_name
// is a key of the map, spelled exactly as it is there; the number under that key equals
// code_point; and no code point comes twice.
struct IconGlyph {
  // As a char32_t its address can go straight to QString::fromUcs4 with a length of 1. The JSON
  // map writes the same value in decimal: 0xE038 is 57400 there.
  char32_t code_point;
  std::string_view lucide_name;  // the glyph's name in lucide's code point map
  std::string_view picture;      // what the glyph shows
};

// Every icon glyph above, in code point order.
std::span<const IconGlyph> icon_glyphs();

}  // namespace tegul::assets
