#include "calls/background/segmenter.hpp"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "i18n/tr.hpp"

namespace tegul::calls {

// The embedded model (generated at set-up; see scripts/fetch-segmentation-model).
std::string_view segmentation_model(std::uint8_t slot);

namespace {

std::string stopped() { return i18n::tr("O efeito de fundo parou de funcionar."); }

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

}  // namespace

Mask mask_from_output(std::span<const float> values) {
  Mask mask(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    float v = values[i];
    if (std::isnan(v)) {
      mask[i] = 0;
      continue;
    }
    float scaled = std::clamp(std::clamp(v, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f);
    mask[i] = static_cast<std::uint8_t>(scaled);
  }
  return mask;
}

Mask smooth_masks(const Mask& previous, const Mask& fresh) {
  if (previous.empty()) return fresh;
  Mask out = fresh;
  const std::size_t n = std::min(previous.size(), fresh.size());
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(previous[i] * 96 + fresh[i] * 160) >> 8);
  }
  return out;
}

tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load_bytes(std::span<const std::uint8_t> model) {
  try {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(model.data()), model.size());
    if (net.empty()) return tl::unexpected(i18n::tr("Não consegui ligar o efeito de fundo."));
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return std::unique_ptr<Segmenter>(std::make_unique<OpenCvSegmenter>(std::move(net)));
  } catch (const cv::Exception&) {
    return tl::unexpected(i18n::tr("Não consegui ligar o efeito de fundo."));
  }
}

tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load() {
  std::string_view model = segmentation_model(0);
  return segmenter_load_bytes(std::span(reinterpret_cast<const std::uint8_t*>(model.data()), model.size()));
}

}  // namespace tegul::calls
