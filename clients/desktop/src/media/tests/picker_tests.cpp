/*
 * Drives the file dialogs and the gate that lets two decodes run at a time, using scripted dialogs
 * and jobs the test holds back by hand. A job waits for a permit, runs off the main thread and
 * returns its result to a task on the main loop, so the tests must keep turning that loop. The
 * gate is shared, so a test that holds permits must release its jobs and join them before it ends.
 * The scripted dialogs use up their queued answers in order, and a request with none left counts
 * as cancelled.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <array>
#include <fstream>

#include "desktop/dialogs.hpp"
#include "env.hpp"
#include "fixtures.hpp"
#include "media/animation.hpp"
#include "media/decode_gate.hpp"
#include "media/picker.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::media {
namespace {

using namespace test;
namespace fs = std::filesystem;
using plat::rt::testing::drain;
using plat::rt::testing::run;

fs::path put(const tegul::testing::TempDir& dir, const std::string& name, const File& bytes) {
  // Binary mode keeps the fixture bytes unchanged on Windows; the stream is closed by the time the
  // caller gets the path.
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return dir / name;
}

// Turns the main loop until `done` holds; a hang fails the test, it is no
// timing assertion.
template <typename P>
void turn_until(P done) {
  // Draining runs the tasks that are ready on the main loop, and yielding lets the worker threads
  // get on. The turn count bounds a hang without measuring time.
  for (int i = 0; i < 200'000 && !done(); ++i) {
    drain();
    QThread::yieldCurrentThread();
  }
  // A failed assertion returns from this helper alone; the calling test goes on.
  ASSERT_TRUE(done());
}

// Shared between the test and its jobs on other threads, hence the atomics. The job index selects
// an entry in released, so it must stay below 8.
struct Jobs {
  std::atomic<int> started{0};
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::array<std::atomic<bool>, 8> released{};
  std::atomic<int> finished{0};
};

// Gated job `index` runs until it is released; the first one may throw.
plat::rt::Task<int> gated(std::shared_ptr<Jobs> jobs, int index, bool fail = false) {
  // The job holds its own reference to the counters, so they live on even if the task waiting for
  // it is dropped.
  auto job = [jobs, index, fail]() -> int {
    ++jobs->started;
    const int now = ++jobs->running;
    // Raises peak to the highest number seen running at once. A failed exchange reloads seen, so
    // the loop ends either when this value is stored or when another thread has stored one at
    // least as high.
    for (int seen = jobs->peak; now > seen && !jobs->peak.compare_exchange_weak(seen, now);) {
    }
    while (!jobs->released[index]) QThread::yieldCurrentThread();
    // Lowered before the throw, so a failing job does not count as running any longer.
    --jobs->running;
    if (fail) throw std::runtime_error("decoder fell over");
    return index;
  };
  auto result = co_await decode_gate_run(std::move(job));
  ++jobs->finished;
  // A job that threw yields an empty result instead of an exception here, so finished is counted
  // for it too and -1 marks it.
  co_return result ? *result : -1;
}

TEST(DecodeGate, TwoRunAndTheOthersWaitTheirTurn) {
  plat::rt::testing::app();
  auto jobs = std::make_shared<Jobs>();
  std::vector<plat::rt::JoinHandle<int>> handles;
  for (int i = 0; i < 5; ++i) handles.push_back(plat::rt::spawn(gated(jobs, i, i == 0)));
  turn_until([&] { return jobs->started == 2; });
  // Gives a third job the chance to start, so that a gate letting too many through would show up
  // in the next check.
  drain();
  EXPECT_EQ(jobs->started, 2) << "three wait";
  EXPECT_EQ(decode_gate().waiting(), 3u);

  jobs->released[0] = true;  // it throws: its task gets a failure, the next job starts
  turn_until([&] { return jobs->finished == 1 && jobs->started == 3; });
  for (int i = 1; i < 5; ++i) {
    jobs->released[i] = true;
    // Job 0 has already finished, so after releasing job i the count must reach i + 1. Releasing
    // them one by one shows that each permit given back serves the next job.
    turn_until([&] { return jobs->finished == i + 1; });
  }
  EXPECT_EQ(jobs->peak, 2);
  std::vector<int> results;
  // Joining in the order of spawning puts the results in that order, whatever order the jobs ended
  // in.
  for (auto& h : handles) results.push_back(*run(std::move(h).join()));
  EXPECT_EQ(results, (std::vector<int>{-1, 1, 2, 3, 4}));
  EXPECT_EQ(decode_gate().available(), 2u);
}

TEST(DecodeGate, ADroppedDecodeStopsAtItsNextFrameAndThenHandsItsPermitOn) {
  plat::rt::testing::app();
  auto jobs = std::make_shared<Jobs>();
  // With one of the two permits taken, the decode below gets the last one and the job after it
  // must wait.
  auto other = plat::rt::spawn(gated(jobs, 0));  // holds the other permit throughout
  turn_until([&] { return jobs->started == 1; });

  struct Walk {
    std::atomic<int> frames{0};
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
  };
  auto walk = std::make_shared<Walk>();
  std::vector<GifFrame> frames(200, GifFrame{{9, 9, 9}, 10});
  // The lambda owns the file, so the bytes it views stay valid while it runs on another thread.
  // Its stop token is how an abort reaches the frame walk.
  auto decode = [walk, file = gif(8, 8, frames)](std::stop_token stop) {
    auto walked = walk_animation_frames(bytes_of(file), {64, 1000}, std::move(stop), [&](const RgbaImage&, std::uint32_t) {
      // Holds the decode inside its first frame, so the abort surely falls in the middle of the
      // work.
      if (++walk->frames == 1) {
        while (!walk->go) QThread::yieldCurrentThread();
      }
      return true;
    });
    walk->ended = true;
    return walked.has_value();
  };
  auto dropped = plat::rt::spawn(decode_gate_run(std::move(decode)));
  turn_until([&] { return walk->frames == 1; });
  auto next = plat::rt::spawn(gated(jobs, 1));
  drain();
  EXPECT_EQ(decode_gate().waiting(), 1u);

  // Aborting drops the waiting task but cannot interrupt the frame in progress. The permit must
  // stay taken until then, or three decodes could run at once.
  dropped.abort();
  drain();
  EXPECT_EQ(jobs->started, 1) << "the permit stays with the decode until it has ended";
  walk->go = true;
  turn_until([&] { return walk->ended && jobs->started == 2; });
  // One of 200 frames was visited: the stop request is seen between frames.
  EXPECT_EQ(walk->frames, 1) << "the decode ended before its next frame";
  EXPECT_FALSE(run(std::move(dropped).join()));

  jobs->released[0] = true;
  jobs->released[1] = true;
  EXPECT_EQ(run(std::move(other).join()), 0);
  EXPECT_EQ(run(std::move(next).join()), 1);
  EXPECT_EQ(decode_gate().available(), 2u);
}

TEST(DecodeGate, PickedPicturesNeedNoPermitOrNoFile) {
  plat::rt::testing::app();
  auto jobs = std::make_shared<Jobs>();
  auto a = plat::rt::spawn(gated(jobs, 0));
  auto b = plat::rt::spawn(gated(jobs, 1));
  turn_until([&] { return jobs->started == 2; });

  // Both permits are taken here, so a call that waited for one would not return. Without a file
  // the answer comes back empty at once.
  EXPECT_FALSE(run(decode_profile_art_gated(std::nullopt)));
  EXPECT_FALSE(run(prepare_picked_image(std::nullopt)));
  auto file = std::make_shared<const std::vector<std::uint8_t>>(png(40, 20));
  auto server_picture = run(prepare_picked_image(file));  // not held back by the full gate
  ASSERT_TRUE(server_picture && *server_picture);
  EXPECT_EQ((**server_picture)->width, 1024u);
  auto refused = run(prepare_picked_image(std::make_shared<const std::vector<std::uint8_t>>(png(10, 10))));
  EXPECT_EQ(refused->error(), "A imagem é pequena demais.");

  // The profile art decode below does need a permit, so the two jobs must be released and joined
  // first.
  jobs->released[0] = true;
  jobs->released[1] = true;
  run(std::move(a).join());
  run(std::move(b).join());
  auto art = run(decode_profile_art_gated(file));
  ASSERT_TRUE(art && *art);
  // 40 x 20 is enlarged to 1024 x 512.
  EXPECT_EQ((**art).still->height, 512u);
}

TEST(ImagePickers, FiltersLimitsAndCancel) {
  plat::rt::testing::app();
  tegul::testing::TempDir dir;
  File exact = png(32, 32);
  // Padding after the PNG's end brings the file to exactly 8 MiB, the largest accepted size; the
  // byte added next takes it one over.
  exact.resize(8'388'608, 0);
  const fs::path ok = put(dir, "ok.png", exact);
  exact.push_back(0);
  const fs::path big = put(dir, "grande.png", exact);

  plat::desktop::ScriptedFileDialogs dialogs;
  dialogs.answer_open({ok});
  dialogs.answer_open({big});
  auto picked = run(pick_server_image(dialogs));
  ASSERT_TRUE(picked && *picked);
  // The picker returns the raw file with its padding; nothing is decoded or trimmed at this point.
  EXPECT_EQ((**picked)->size(), 8'388'608u);
  EXPECT_EQ(run(pick_avatar_image(dialogs))->error(), "A imagem é grande demais (máximo de 8 MB).");
  // Both queued answers are used up, so this third dialog is cancelled. The result is empty, which
  // differs from an error.
  EXPECT_FALSE(run(pick_banner_image(dialogs))) << "cancelled";

  const auto& asked = dialogs.open_requests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].title, "Escolher a imagem do servidor");
  EXPECT_EQ(asked[0].filters.at(0).name, "Imagens");
  EXPECT_EQ(asked[0].filters.at(0).extensions, (std::vector<std::string>{"png", "jpg", "jpeg"}));
  EXPECT_EQ(asked[1].title, "Escolher a foto do perfil");
  EXPECT_EQ(asked[1].filters.at(0).extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp"}));
  EXPECT_EQ(asked[2].title, "Escolher a imagem do banner");
  EXPECT_FALSE(asked[0].multiple);
}

TEST(AttachmentPicker, SeveralFilesOrAnEmptyListWhenCancelled) {
  plat::rt::testing::app();
  tegul::testing::TempDir dir;
  plat::desktop::ScriptedFileDialogs dialogs;
  dialogs.answer_open({put(dir, "a.png", png(8, 8)), put(dir, "b.txt", {'x'}), put(dir, "c.mp4", {1, 2, 3})});
  auto files = run(pick_attachments_dialog(dialogs, {}));
  ASSERT_TRUE(files);
  // b.txt is left out without an error because other files were accepted, which moves c.mp4 to
  // index 1.
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[1].name, "c.mp4");
  EXPECT_TRUE(run(pick_attachments_dialog(dialogs, {}))->empty());
  const auto& asked = dialogs.open_requests().at(0);
  EXPECT_EQ(asked.title, "Enviar imagens ou vídeos");
  EXPECT_TRUE(asked.multiple);
  EXPECT_EQ(asked.filters.at(0).name, "Imagens e vídeos");
  EXPECT_EQ(asked.filters.at(0).extensions.size(), 8u);

  // One file of at most 5 bytes: a PNG signature alone takes 8, so the file is refused. The text
  // gives the limit in whole megabytes, hence 0.
  auto dropped = run(attach_paths_task({dir / "a.png"}, {1, 5, 5}));
  EXPECT_EQ(dropped.error(), "\"a.png\" é grande demais: o limite é 0 MB.");
}

TEST(ArtPicker, TheKindsLimitComesBeforeReading) {
  plat::rt::testing::app();
  tegul::testing::TempDir dir;
  File sticker = png(64, 64);
  // 300 KB lies between the two limits: fine for a sticker, kind 1, but over the 256 KB allowed
  // for an emoji, kind 0.
  sticker.resize(300 * 1024, 0);
  const fs::path file = put(dir, "Gato Feliz.png", sticker);
  plat::desktop::ScriptedFileDialogs dialogs;
  dialogs.answer_open({file});
  dialogs.answer_open({file});
  auto as_sticker = run(pick_art_file(dialogs, 1));
  EXPECT_EQ(as_sticker.kind, 1);
  ASSERT_TRUE(as_sticker.picked && *as_sticker.picked);
  EXPECT_EQ((*as_sticker.picked)->file_name, "Gato Feliz.png");
  EXPECT_EQ((*as_sticker.picked)->mime, "image/png");
  auto as_emoji = run(pick_art_file(dialogs, 0));
  EXPECT_EQ(as_emoji.picked->error(), "O arquivo passa de 256 KB.");
  EXPECT_FALSE(run(pick_art_file(dialogs, 0)).picked) << "nothing chosen";
  EXPECT_EQ(dialogs.open_requests().at(0).title, "Escolher a figurinha");
  EXPECT_EQ(dialogs.open_requests().at(1).title, "Escolher o emoji");
}

TEST(SaveCopy, AsksWithASafeNameAndCopiesTheDownload) {
  plat::rt::testing::app();
  tegul::testing::TempDir dir;
  const fs::path downloaded = put(dir, "baixado.bin", {1, 2, 3, 4});
  plat::desktop::ScriptedFileDialogs dialogs;
  dialogs.answer_save(dir / "copia.bin");
  dialogs.answer_save(dir / "outra.bin");
  // The proposed name loses its slashes and backslashes but keeps its dots, so it cannot point
  // into another directory.
  auto saved = run(save_copy_dialog(dialogs, downloaded, "../../etc/foto\\.png"));
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ(tegul::testing::read_file(dir / "copia.bin"), std::string("\1\2\3\4"));
  EXPECT_EQ(dialogs.save_requests().at(0).proposed_name, "....etcfoto.png");
  EXPECT_EQ(dialogs.save_requests().at(0).title, "Salvar uma cópia");
  // The missing download is noticed after the dialog: this call uses up the second answer, which
  // is why the next one finds none and counts as cancelled.
  EXPECT_EQ(run(save_copy_dialog(dialogs, dir / "sumiu.bin", "x"))->error(), "Não consegui ler o arquivo baixado.");
  EXPECT_FALSE(run(save_copy_dialog(dialogs, downloaded, "x"))) << "cancelled";
}

}  // namespace
}  // namespace tegul::media
