// The segmentation network over OpenCV's network engine, with the model
// embedded at build time. Built into the background module: only its entry
// point is visible outside.

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string_view>

#include "calls/background/background_module.hpp"

namespace tegul::calls {

// The embedded model (generated at set-up; see scripts/fetch-segmentation-model).
std::string_view segmentation_model(std::uint8_t slot);

namespace {

// The program's translation, lent when it opens the module.
i18n::BorrowedTexts lent_texts;

std::string stopped() { return lent_texts.tr("O efeito de fundo parou de funcionar."); }
std::string not_started() { return lent_texts.tr("Não consegui ligar o efeito de fundo."); }

class OpenCvSegmenter final : public Segmenter {
 public:
  explicit OpenCvSegmenter(cv::dnn::Net net) : net_(std::move(net)), input_(std::vector<int>{1, 3, 256, 256}, CV_32F) {}

  tl::expected<Mask, std::string> run(std::span<const std::uint8_t> rgba) override {
    if (rgba.size() != model_input_bytes) return tl::unexpected(stopped());
    float* planes = input_.ptr<float>();
    for (std::size_t i = 0; i < mask_cells; ++i) {
      for (std::size_t c = 0; c < 3; ++c) planes[c * mask_cells + i] = rgba[i * 4 + c] / 255.0f;
    }
    cv::Mat output;
    try {
      net_.setInput(input_);
      output = net_.forward();
    } catch (const cv::Exception&) {
      return tl::unexpected(stopped());
    }
    if (output.type() != CV_32F || output.total() != mask_cells || !output.isContinuous()) {
      return tl::unexpected(stopped());
    }
    return mask_from_output(std::span<const float>(output.ptr<float>(), output.total()));
  }

 private:
  cv::dnn::Net net_;
  cv::Mat input_;
};

tl::expected<std::unique_ptr<Segmenter>, std::string> load_bytes(std::span<const std::uint8_t> model) {
  // The effect has one worker thread of its own; OpenCV's pool would only
  // take cores from the call.
  cv::setNumThreads(1);
  try {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
    if (net.empty()) return tl::unexpected(not_started());
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return std::unique_ptr<Segmenter>(std::make_unique<OpenCvSegmenter>(std::move(net)));
  } catch (const cv::Exception&) {
    return tl::unexpected(not_started());
  }
}

tl::expected<std::unique_ptr<Segmenter>, std::string> load_embedded() {
  std::string_view model = segmentation_model(0);
  return load_bytes(std::span(reinterpret_cast<const std::uint8_t*>(model.data()), model.size()));
}

constexpr BackgroundModule opencv_module{background_module_version, load_embedded, load_bytes};

}  // namespace
}  // namespace tegul::calls

extern "C" __attribute__((visibility("default"))) const tegul::calls::BackgroundModule* tegul_background_module(
    const tegul::i18n::LentTexts* texts) {
  tegul::calls::lent_texts.lend(texts);
  return &tegul::calls::opencv_module;
}
