#pragma once
// Rooms and voice processing of the media room library, through the room
// module beside the program, opened on first use. When the module or the
// library cannot be loaded, joining fails and the voice passes through
// unprocessed.

#include <filesystem>

#include "calls/media_room.hpp"
#include "calls/voice_dsp.hpp"

namespace tegul::calls {

struct RoomModule;
// The room module at `file`, which must be an absolute path; none when it
// cannot be opened or is of another build (the cause goes to the log).
const RoomModule* load_room_module(const std::filesystem::path& file);

// Makes rooms of the library, one per call.
MediaRoomFactory library_rooms();
// The library's audio processing module, or the pass-through without it.
ProcessorFactory library_processors();
// The library's rate conversion (libwebrtc's remix-and-resample), or the
// linear one without it.
RateConverterFactory library_converters();
// Whether the library is loaded (loading it on the first ask).
bool room_library_available();
// Stops the library's own threads, when it was loaded. The program calls it
// before it ends (from its main function, not from an exit handler: the
// library's threads need the main thread's state still alive).
void room_library_shut_down();
// How many handles of the library's objects the rooms keep (their own, their
// people's, publications' and tracks'); 0 once every room has gone.
std::size_t room_library_kept_handles();

}  // namespace tegul::calls
