/*
 * Tracks which layers are opening or closing and turns their linear progress into an eased value
 * for drawing. Both start functions first drop the kind from both lists, so a kind reopened while
 * it closes has one entry, at progress 0. A tick advances the entries and removes finished ones; a
 * kind found in neither list reads as 1, fully shown.
 */
#include "screens/chat/dialogs/layers.hpp"

#include <algorithm>

namespace tegul::chat {
namespace {

constexpr float open_seconds = 0.16f;
constexpr float close_seconds = 0.12f;

// The first tick only stores the time, so the wait before the first frame adds no progress. After
// that a 40 ms gap adds 0.04 / 0.16 = 0.25 while opening.
void advance(LayerAnimation& a, Instant now) {
  if (a.last_tick) {
    float elapsed = std::max(0.0f, std::chrono::duration<float>(now - *a.last_tick).count());
    a.progress = std::min(a.progress + elapsed / (a.closing ? close_seconds : open_seconds), 1.0f);
  }
  if (a.progress < 1.0f) {
    a.last_tick = now;
  } else {
    a.last_tick.reset();
  }
}

float curve(const LayerAnimation& a, bool closing_list) {
  float p = a.progress;
  if (a.closing) return 1.0f - p * p;
  if (closing_list) return 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
  float e = std::clamp(p, 0.0f, 1.0f) - 1.0f;
  // Overshoots before settling: e = -1 gives 0, e = -0.3 gives 1 - 0.0594 + 0.108, about 1.049,
  // and e = 0 gives 1, so callers must accept values above 1.
  return 1.0f + 2.2f * e * e * e + 1.2f * e * e;
}

}  // namespace

void start_open_animation(LayerAnimations& animations, LayerKind kind) {
  if (!animations.motion_allowed) return;
  std::erase_if(animations.closing, [&](const ClosingLayer& c) { return c.kind == kind; });
  std::erase_if(animations.opening, [&](const LayerAnimation& a) { return a.kind == kind; });
  animations.opening.push_back({kind, std::nullopt, 0.0f, false});
}

void start_close_animation(LayerAnimations& animations, ClosingLayer content) {
  if (!animations.motion_allowed) return;
  LayerKind kind = content.kind;
  std::erase_if(animations.opening, [&](const LayerAnimation& a) { return a.kind == kind; });
  std::erase_if(animations.closing, [&](const ClosingLayer& c) { return c.kind == kind; });
  content.animation = {kind, std::nullopt, 0.0f, true};
  animations.closing.push_back(std::move(content));
}

void tick_animations(LayerAnimations& animations, Instant now) {
  advance(animations.standalone, now);
  for (auto& a : animations.opening) advance(a, now);
  for (auto& c : animations.closing) advance(c.animation, now);
  std::erase_if(animations.opening, [](const LayerAnimation& a) { return a.progress >= 1.0f; });
  std::erase_if(animations.closing, [](const ClosingLayer& c) { return c.animation.progress >= 1.0f; });
}

float animation_progress(const LayerAnimations& animations, LayerKind kind) {
  for (const auto& c : animations.closing) {
    if (c.kind == kind) return curve(c.animation, true);
  }
  for (const auto& a : animations.opening) {
    if (a.kind == kind) return curve(a, false);
  }
  return 1.0f;
}

// Points into the closing list, so the result must not be kept across a start or a tick.
const ClosingLayer* closing_layer(const LayerAnimations& animations, LayerKind kind) {
  for (const auto& c : animations.closing) {
    if (c.kind == kind) return &c;
  }
  return nullptr;
}

bool animations_running(const LayerAnimations& animations) {
  // The message menu's animation, restarted, runs before its first tick too.
  return !animations.opening.empty() || !animations.closing.empty() || animations.standalone.progress < 1.0f;
}

}  // namespace tegul::chat
