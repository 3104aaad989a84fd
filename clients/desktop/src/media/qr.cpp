/*
 * Draws a text as a QR code in pixels, with libqrencode loaded at run time. In qr_image the symbol
 * comes from encode, which picks one of three library calls by what the text holds, and its dark
 * modules are then painted over a white canvas. The table of library functions is filled once and
 * shared by later calls, and the deleters that free symbols and inputs go through it too.
 */
#include "media/qr.hpp"

#include <memory>
#include <string>

#include <qrencode.h>

#include "libs/system_library.hpp"

namespace tegul::media {
namespace {

constexpr std::uint32_t quiet_modules = 4;
constexpr std::uint8_t dark[3] = {22, 25, 29};

// The functions of libqrencode the encoder calls: the library is opened with
// the first code drawn, not at start.
struct Qrencode {
  decltype(&::QRcode_encodeData) encode_data = nullptr;
  decltype(&::QRcode_encodeInput) encode_input = nullptr;
  decltype(&::QRcode_encodeString) encode_string = nullptr;
  decltype(&::QRcode_free) code_free = nullptr;
  decltype(&::QRinput_free) input_free = nullptr;
  decltype(&::QRinput_new2) input_new2 = nullptr;
};

// Opened with the first code; none when it cannot be.
const Qrencode* qrencode_library() {
  // A static local is initialised once even when several threads arrive together. A failed opening
  // is remembered as null and not tried again.
  static const Qrencode* loaded = []() -> const Qrencode* {
    static Qrencode q;
    using plat::libs::Symbol;
    const bool opened = plat::libs::open_with(
        "libqrencode.so.4", Symbol{"QRcode_encodeData", &q.encode_data}, Symbol{"QRcode_encodeInput", &q.encode_input},
        Symbol{"QRcode_encodeString", &q.encode_string}, Symbol{"QRcode_free", &q.code_free},
        Symbol{"QRinput_free", &q.input_free}, Symbol{"QRinput_new2", &q.input_new2});
    return opened ? &q : nullptr;
  }();
  return loaded;
}

// Past the encoder's check that the library opened.
const Qrencode& qrencode() { return *qrencode_library(); }

// A unique_ptr does not call its deleter on null, so this runs only with a symbol the library
// made, when the table is known to be filled.
struct CodeFree {
  void operator()(QRcode* c) const { qrencode().code_free(c); }
};
struct InputFree {
  void operator()(QRinput* i) const { qrencode().input_free(i); }
};

QRecLevel level_of(QrLevel level) {
  switch (level) {
    case QrLevel::low: return QR_ECLEVEL_L;
    case QrLevel::medium: return QR_ECLEVEL_M;
    case QrLevel::quartile: return QR_ECLEVEL_Q;
    case QrLevel::high: return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_H;
}

std::unique_ptr<QRcode, CodeFree> encode(std::string_view text, QRecLevel level) {
  if (qrencode_library() == nullptr) return nullptr;
  if (text.empty()) {
    // The encoder refuses empty text, but an input with no data is a valid
    // version-1 symbol.
    std::unique_ptr<QRinput, InputFree> input(qrencode().input_new2(0, level));
    if (!input) return nullptr;
    return std::unique_ptr<QRcode, CodeFree>(qrencode().encode_input(input.get()));
  }
  // A C string would end at the first zero byte and lose the rest, so such text goes with an
  // explicit length.
  if (text.find('\0') != std::string_view::npos) {
    return std::unique_ptr<QRcode, CodeFree>(qrencode().encode_data(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, level));
  }
  // A string_view need not end in a zero byte, which encode_string relies on. The final 1 keeps
  // lower and upper case apart.
  const std::string terminated(text);
  return std::unique_ptr<QRcode, CodeFree>(qrencode().encode_string(terminated.c_str(), 0, level, QR_MODE_8, 1));
}

}  // namespace

std::optional<QrImage> qr_image(std::string_view text, std::uint32_t module_size, QrLevel level) {
  auto code = encode(text, level_of(level));
  if (!code) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(code->width);
  QrImage image;
  // The margin counts on both sides: a symbol of 21 modules at 4 pixels each gives 4 × (21 + 8) =
  // 116 pixels.
  image.side = module_size * (n + 2 * quiet_modules);
  // All bytes at 255 make an opaque white canvas, so the loop below writes just the colours of
  // dark modules and leaves alpha alone.
  image.rgba.assign(std::size_t(image.side) * image.side * 4, 0xFF);
  // The loop divides by the module size; a size of 0 gives an image with side 0 and no pixels.
  if (module_size == 0) return image;
  for (std::uint32_t y = 0; y < image.side; ++y) {
    // Signed, so that the margin comes out negative. At 4 pixels a module, row 15 gives 3 - 4 = -1
    // and is skipped, and row 16 gives module 0.
    const std::int64_t my = std::int64_t(y / module_size) - quiet_modules;
    if (my < 0 || my >= std::int64_t(n)) continue;
    for (std::uint32_t x = 0; x < image.side; ++x) {
      const std::int64_t mx = std::int64_t(x / module_size) - quiet_modules;
      if (mx < 0 || mx >= std::int64_t(n)) continue;
      // The lowest bit tells dark from light; the library keeps other facts about the module in
      // the higher bits.
      if ((code->data[my * n + mx] & 1) == 0) continue;
      std::uint8_t* p = image.rgba.data() + (std::size_t(y) * image.side + x) * 4;
      p[0] = dark[0];
      p[1] = dark[1];
      p[2] = dark[2];
    }
  }
  return image;
}

}  // namespace tegul::media
