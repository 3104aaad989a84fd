// Downloads into the temporary media store: one download per attachment at a
// time, conditional requests, and files that must not be kept.

#include <map>

#include "env.hpp"
#include "perf/counters.hpp"
#include "support.hpp"
#include "tasks/temp_fetch.hpp"

namespace tegul::tasks::testing {
namespace {

namespace fs = std::filesystem;

// The same id stands in the URL below; the two must be changed together.
const json::Uuid file_id = *json::Uuid::parse("aaaaaaaa-0000-4000-8000-000000000001");
const std::string url = "/api/attachments/aaaaaaaa-0000-4000-8000-000000000001/foto.png";

using Outcome = TextResult<fs::path>;

// Runs a fetch beside others, keeping its outcome.
plat::rt::Task<void> keep(plat::rt::Task<Outcome> fetch, std::optional<Outcome>& out) { out = co_await std::move(fetch); }

// The member store here is the media store and hides the session store of the same name in
// TaskTest, so tests in this class that say store mean the media files.
class TempFetch : public TaskTest {
 protected:
  // dir is declared before store, so the folder exists when the store is made and outlives it at
  // the end.
  TempFetch() : store(media::temp_store_new(dir / "m")) { sign_in(); }

  plat::rt::Task<Outcome> fetch() { return temp_store_fetch(client, store, url, "image/png", file_id); }
  Outcome fetch_now() { return plat::rt::testing::run(fetch()); }
  // Where the copy would lie, worked out from the id and the type; the file need not exist.
  fs::path target() const { return media::temp_store_path(*store, file_id, "image/png"); }
  // Reads one counter of the disk cache for attachments. The counters do not belong to the
  // fixture, so tests take a value beforehand and compare the difference.
  static std::uint64_t count(std::atomic<std::uint64_t> perf::CacheCounters::*field) {
    return (perf::cache_stats()[perf::Cache::anexo_disco].*field).load();
  }

  tegul::testing::TempDir dir;
  media::TempStoreHandle store;
};

TEST_F(TempFetch, ConcurrentCallsForOneFileShareOneDownload) {
  service.queue("GET", url, FakeResponse::held());
  const auto joined = count(&perf::CacheCounters::merges);
  // keep writes its outcome through a reference, so these are declared before the spawned tasks
  // and are destroyed after them.
  std::optional<Outcome> first, second;
  auto a = plat::rt::spawn(keep(fetch(), first));
  auto b = plat::rt::spawn(keep(fetch(), second));
  // The answer is held back so that both calls are under way at once. One held request shows that
  // the second call waits instead of asking.
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the first download to be asked");
  service.release({200, {{"ETag", "\"v1\""}}, "PNG", FakeResponse::Mode::answer});
  tegul::testing::pump_until([&] { return first && second; }, "both calls to end");
  ASSERT_TRUE(*first) << first->error();
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(**first, target());
  EXPECT_EQ(service.requests().size(), 1u);
  // The call that joined counts as one merge; the call that did the download does not.
  EXPECT_EQ(count(&perf::CacheCounters::merges), joined + 1);
  EXPECT_TRUE(store->busy.empty()) << "no lock is kept once every call has ended";
}

TEST_F(TempFetch, ACallThatWaitedForAFailedOneAsksForItself) {
  service.queue("GET", url, FakeResponse::held());
  std::optional<Outcome> first, second;
  auto a = plat::rt::spawn(keep(fetch(), first));
  auto b = plat::rt::spawn(keep(fetch(), second));
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the first download to be asked");
  // Set before the held request is released, because the waiting call sends its own request as
  // soon as the first has failed.
  service.on("GET", url, FakeResponse::json(200, "PNG"));
  service.release(FakeResponse::json(500, R"({"error":"quebrou"})"));
  tegul::testing::pump_until([&] { return first && second; }, "both calls to end");
  // The 500 belongs to the first call alone. The second must not inherit "quebrou": it asks again,
  // which makes two requests, and succeeds.
  EXPECT_EQ(first->error(), "quebrou");
  EXPECT_TRUE(*second);
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(TempFetch, AKnownCurrentCopyIsConfirmedWithoutDownloadingAgain) {
  // The first download leaves both a file and its ETag, and the next request can be conditional
  // only with the two together.
  service.queue("GET", url, {200, {{"ETag", "\"v1\""}}, "PNG", FakeResponse::Mode::answer});
  ASSERT_TRUE(fetch_now());
  const auto hits = count(&perf::CacheCounters::hits);
  // The 304 has no body, so the path must come from the copy on disk. That counts as a cache hit
  // and leaves the content as it was.
  service.queue("GET", url, {304, {}, "", FakeResponse::Mode::answer});
  EXPECT_EQ(fetch_now(), Outcome(target()));
  EXPECT_EQ(service.requests().at(1).header("If-None-Match"), "\"v1\"");
  EXPECT_EQ(count(&perf::CacheCounters::hits), hits + 1);
  EXPECT_EQ(tegul::testing::read_file(target()), "PNG");

  fs::remove(target());  // the ETag is known but the copy is gone
  service.queue("GET", url, FakeResponse::json(200, "PNG2"));
  EXPECT_TRUE(fetch_now());
  // With the copy gone, a 304 would leave nothing to serve, so the tag is held back and the
  // service has to send the whole file.
  EXPECT_FALSE(service.requests().at(2).header("If-None-Match"));
}

TEST_F(TempFetch, A304ThatCannotBeServedIsAskedOnceMoreWithoutTheTag) {
  service.queue("GET", url, {200, {{"ETag", "\"v1\""}}, "PNG", FakeResponse::Mode::answer});
  ASSERT_TRUE(fetch_now());
  // Deletes the copy while the conditional request is being answered, so the tag was sent in good
  // faith but the 304 can no longer be served. This handler answers the repeated request too,
  // where removing a missing file does no harm.
  service.on("GET", url, [this](const FakeRequest&) {
    fs::remove(target());
    return FakeResponse{304, {}, "", FakeResponse::Mode::answer};
  });
  // A 304 to a request without a tag makes no sense, so the fetch gives up instead of looping. The
  // count is three: the first download, the conditional request and one repeat.
  EXPECT_EQ(fetch_now().error(), "Resposta inesperada do servidor.");
  ASSERT_EQ(service.requests().size(), 3u);
  EXPECT_TRUE(service.requests().at(1).header("If-None-Match"));
  EXPECT_FALSE(service.requests().at(2).header("If-None-Match"));
}

TEST_F(TempFetch, FilesThatMustNotBeKeptAreNot) {
  // A 200 with no bytes is refused, and no empty file may stay behind to pass for a copy later.
  service.queue("GET", url, FakeResponse::json(200, ""));
  EXPECT_EQ(fetch_now().error(), "Arquivo vazio.");
  EXPECT_FALSE(fs::exists(target()));

  std::optional<Outcome> got;
  // Forgotten while the body travels.
  service.queue("GET", url, FakeResponse::held());
  auto forgotten = plat::rt::spawn(keep(fetch(), got));
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the download to be asked");
  // Forgetting falls between the request and its answer. The body still arrives in full, but the
  // download must notice the change and not bring the file back.
  media::temp_store_forget(*store, {file_id});
  service.release(FakeResponse::json(200, "PNG3"));
  tegul::testing::pump_until([&] { return got.has_value(); }, "the forgotten download to end");
  EXPECT_EQ(got->error(), "Este arquivo não está mais disponível.");
  EXPECT_FALSE(fs::exists(target()));

  // The session ends while the body travels.
  got.reset();
  service.queue("GET", url, FakeResponse::held());
  auto ended = plat::rt::spawn(keep(fetch(), got));
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the download to be asked");
  // Closing works on a download already under way as well as on later calls: the first is refused
  // after its body came, the next before a request is made.
  media::temp_store_close(*store);
  service.release(FakeResponse::json(200, "PNG4"));
  tegul::testing::pump_until([&] { return got.has_value(); }, "the closed download to end");
  EXPECT_EQ(got->error(), "A sessão foi encerrada.");
  EXPECT_FALSE(fs::exists(target()));
  const std::size_t asked = service.requests().size();
  EXPECT_EQ(fetch_now().error(), "A sessão foi encerrada.");
  EXPECT_EQ(service.requests().size(), asked) << "a closed store asks nothing";
}

// The files in the store's session folder, with their sizes.
std::map<std::string, std::uintmax_t> files_in(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> out;
  // A missing folder counts as empty; directory_iterator would throw on it.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = e.file_size();
  return out;
}

// The body goes to disk as it comes, never past the size its message
// declares; a download that breaks off or runs over leaves nothing behind.
TEST_F(TempFetch, AFileIsWrittenAsItComesAndNoLargerThanDeclared) {
  // 200,000 bytes, of which the stalling answer sends half. Seeing 100,000 bytes on disk proves
  // that the body is written as it comes and not gathered in memory first.
  const std::string body(200'000, 'p');
  FakeResponse stalled{200, {}, body, FakeResponse::Mode::stall_body};
  service.queue("GET", url, stalled);
  std::optional<Outcome> got;
  auto stalling = plat::rt::spawn(keep(temp_store_fetch(client, store, url, "image/png", file_id, body.size()), got));
  tegul::testing::pump_until([&] {
    // The name of the unfinished file is left open here; one file of the right size is enough.
    const auto files = files_in(store->dir);
    return files.size() == 1 && files.begin()->second == body.size() / 2;
  }, "half the body on disk while the rest has not come");
  // The stalled answer would not end by itself, so the service is taken down to break the
  // connection, then brought back for the downloads that follow.
  service.set_down(true);
  tegul::testing::pump_until([&] { return got.has_value(); }, "the broken download to end");
  service.set_down(false);
  EXPECT_FALSE(*got);
  EXPECT_TRUE(files_in(store->dir).empty());

  // One byte more than declared is refused as too large, whether the answer
  // says its length first or the body just runs on.
  for (const auto mode : {FakeResponse::Mode::chunked, FakeResponse::Mode::answer}) {
    service.queue("GET", url, FakeResponse{200, {}, body, mode});
    // The declared size is 199,999 bytes for a body of 200,000. The refusal must also clear away
    // whatever was written before the limit was hit.
    EXPECT_EQ(plat::rt::testing::run(temp_store_fetch(client, store, url, "image/png", file_id, body.size() - 1)).error(),
              "arquivo grande demais");
    EXPECT_TRUE(files_in(store->dir).empty());
  }
  // The limit includes its last byte: a body of exactly the declared 200,000 bytes passes, even
  // without a length given up front.
  service.queue("GET", url, FakeResponse{200, {}, body, FakeResponse::Mode::chunked});
  auto whole = plat::rt::testing::run(temp_store_fetch(client, store, url, "image/png", file_id, body.size()));
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(tegul::testing::read_file(*whole), body);
}

// What an attachment may bring: the size its message declares, and a size
// of its own when it declares none; never more than the store could keep.
TEST(AttachmentCap, FollowsTheDeclaredSizeAndBoundsAnUndeclaredOne) {
  // Zero stands for an undeclared size and gets the fixed cap. Other sizes are their own cap up to
  // what the store holds, so one byte above that is cut back to it.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, undeclared_attachment_max_bytes},
      {1, 1},
      {20'971'520, 20'971'520},
      {media::temp_store_max_bytes + 1, media::temp_store_max_bytes},
  };
  for (const auto& [declared, cap] : cases) EXPECT_EQ(attachment_max_bytes(declared), cap) << declared;
  EXPECT_LT(undeclared_attachment_max_bytes, media::temp_store_max_bytes / 4) << "far below what the store holds";
}

TEST_F(TempFetch, LostAccessForgetsTheFileAndOtherFailuresKeepIt) {
  service.queue("GET", url, {200, {{"ETag", "\"v1\""}}, "PNG", FakeResponse::Mode::answer});
  ASSERT_TRUE(fetch_now());
  // A 503 may pass, so the earlier copy stays on disk even though this fetch fails with the
  // service's text.
  service.queue("GET", url, FakeResponse::json(503, R"({"error":"ocupado"})"));
  EXPECT_EQ(fetch_now().error(), "ocupado");
  EXPECT_TRUE(fs::exists(target()));
  // A 404 means the file is no longer open to this user: the copy goes, and the file's generation
  // moves to 1, as a mark that it was forgotten.
  service.queue("GET", url, FakeResponse::json(404, ""));
  EXPECT_EQ(fetch_now().error(), "Você não tem mais acesso a este arquivo.");
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_EQ(media::temp_store_generation(*store, file_id), 1u);

  const std::size_t asked = service.requests().size();
  // This path starts with /api/ but climbs out of it with "..", and the next lies outside from the
  // start. Both are refused before a request is made, as the unchanged count shows.
  EXPECT_EQ(plat::rt::testing::run(temp_store_fetch(client, store, "/api/../segredo", "image/png", file_id)).error(),
            "Endereço de arquivo inválido.");
  EXPECT_EQ(plat::rt::testing::run(temp_store_fetch(client, store, "/outro/x.png", "image/png", file_id)).error(),
            "Endereço de arquivo inválido.");
  EXPECT_EQ(service.requests().size(), asked);
}

}  // namespace
}  // namespace tegul::tasks::testing
