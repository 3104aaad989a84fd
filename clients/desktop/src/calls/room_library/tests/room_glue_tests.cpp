// What the code speaking to the room library does with the library's events,
// against entry points of its own that count the handles given out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calls/room_library/library.hpp"
#include "room_messages.pb.h"

namespace tegul::calls::room_library {
namespace {

// A library answering every request at once. `live` holds the handles its
// events gave out and that were not dropped since.
struct FakeLibrary {
  static inline std::set<std::uint64_t> live;
  static inline std::vector<room::Request> requests;
  static inline std::string answer;

  static std::uint64_t request(const std::uint8_t* data, std::size_t length, const std::uint8_t** out,
                               std::size_t* out_length) {
    room::Request r;
    r.ParseFromArray(data, static_cast<int>(length));
    requests.push_back(r);
    answer.clear();
    *out = reinterpret_cast<const std::uint8_t*>(answer.data());
    *out_length = 0;
    return 1'000'000;  // the answer's own handle
  }
  static bool drop(std::uint64_t handle) { return live.erase(handle) == 1; }

  // Gives `handles` out, as an event carrying them does.
  static void give(std::initializer_list<std::uint64_t> handles) { live.insert(handles); }
};

class RoomGlue : public ::testing::Test {
 protected:
  RoomGlue() {
    FakeLibrary::live.clear();
    FakeLibrary::requests.clear();
  }
  Library lib{{&FakeLibrary::request, &FakeLibrary::drop}};
};

room::Event video_frame(std::uint64_t stream, std::uint64_t buffer) {
  room::Event e;
  e.mutable_video_stream_event()->set_stream_handle(stream);
  e.mutable_video_stream_event()->mutable_frame_received()->mutable_buffer()->mutable_handle()->set_id(buffer);
  return e;
}

TEST_F(RoomGlue, WhatAnEventNoOneFollowsCarriesIsLetGo) {
  struct Case {
    const char* what;
    std::function<room::Event()> event;
  };
  const std::vector<Case> cases{
      {"a video frame", [] { return video_frame(7, 41); }},
      {"an audio frame",
       [] {
         room::Event e;
         e.mutable_audio_stream_event()->set_stream_handle(7);
         e.mutable_audio_stream_event()->mutable_frame_received()->mutable_frame()->mutable_handle()->set_id(41);
         return e;
       }},
      {"someone joining",
       [] {
         room::Event e;
         e.mutable_room_event()->set_room_handle(7);
         e.mutable_room_event()->mutable_participant_connected()->mutable_info()->mutable_handle()->set_id(41);
         return e;
       }},
      {"a publication",
       [] {
         room::Event e;
         e.mutable_room_event()->set_room_handle(7);
         e.mutable_room_event()->mutable_track_published()->mutable_publication()->mutable_handle()->set_id(41);
         return e;
       }},
      {"a subscribed track",
       [] {
         room::Event e;
         e.mutable_room_event()->set_room_handle(7);
         e.mutable_room_event()->mutable_track_subscribed()->mutable_track()->mutable_handle()->set_id(41);
         return e;
       }},
      {"a publish answer",
       [] {
         room::Event e;
         e.mutable_publish_track()->set_async_id(7);
         e.mutable_publish_track()->mutable_publication()->mutable_handle()->set_id(41);
         return e;
       }},
  };
  for (const auto& c : cases) {
    FakeLibrary::give({41});
    lib.dispatch(c.event());
    EXPECT_FALSE(FakeLibrary::live.contains(41)) << c.what;
  }
  EXPECT_EQ(lib.kept_handles(), 0u);
}

TEST_F(RoomGlue, FramesStillComingForAForgottenStreamAreLetGo) {
  int followed = 0;
  lib.on_handle(7, [&](const room::Event& e) {
    ++followed;
    lib.drop_handle(e.video_stream_event().frame_received().buffer().handle().id());
  });
  FakeLibrary::give({41, 42});
  lib.dispatch(video_frame(7, 41));
  lib.forget_handle(7);
  lib.dispatch(video_frame(7, 42));
  EXPECT_EQ(followed, 1);
  EXPECT_TRUE(FakeLibrary::live.empty());
}

TEST_F(RoomGlue, ARoomJoinedWithNoOneWaitingIsLeftBeforeItIsLetGo) {
  room::Event joined;
  auto* connect = joined.mutable_connect();
  connect->set_async_id(5);  // its waiter was cancelled
  auto* result = connect->mutable_result();
  result->mutable_room()->mutable_handle()->set_id(10);
  result->mutable_local_participant()->mutable_handle()->set_id(11);
  auto* person = result->add_participants();
  person->mutable_participant()->mutable_handle()->set_id(12);
  person->add_publications()->mutable_handle()->set_id(13);
  FakeLibrary::give({10, 11, 12, 13});
  lib.dispatch(joined);

  // Its events are asked for, or the library would hold its leaving too.
  ASSERT_EQ(FakeLibrary::requests.size(), 2u);
  EXPECT_EQ(FakeLibrary::requests[0].ready_for_room_event().room_handle(), 10u);
  const auto& leave = FakeLibrary::requests[1];
  ASSERT_TRUE(leave.has_disconnect());
  EXPECT_EQ(leave.disconnect().room_handle(), 10u);
  // The room is still held while the library leaves it.
  EXPECT_EQ(FakeLibrary::live.size(), 4u);
  EXPECT_EQ(lib.kept_handles(), 4u);

  room::Event left;
  left.mutable_disconnect()->set_async_id(leave.disconnect().request_async_id());
  lib.dispatch(left);
  EXPECT_TRUE(FakeLibrary::live.empty());
  EXPECT_EQ(lib.kept_handles(), 0u);
}

TEST_F(RoomGlue, WhatAWaitHoldsLivesUntilItsAnswerOrItsRequestIsRefused) {
  // A request pointing the library at memory (an audio frame's samples)
  // keeps that memory in its wait, whoever was waiting.
  auto answered = std::make_shared<int>(1);
  auto refused = std::make_shared<int>(2);
  std::weak_ptr<int> answered_seen = answered, refused_seen = refused;
  int calls = 0;
  lib.on_async(5, [&calls, held = std::move(answered)](const room::Event&) { ++calls; });
  lib.on_async(6, [&calls, held = std::move(refused)](const room::Event&) { ++calls; });
  EXPECT_FALSE(answered_seen.expired());
  EXPECT_FALSE(refused_seen.expired());

  room::Event done;
  done.mutable_capture_audio_frame()->set_async_id(5);
  lib.dispatch(done);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(answered_seen.expired());

  lib.forget_async(6);  // the library refused it: no answer will come
  EXPECT_TRUE(refused_seen.expired());
  done.mutable_capture_audio_frame()->set_async_id(6);
  lib.dispatch(done);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tegul::calls::room_library
