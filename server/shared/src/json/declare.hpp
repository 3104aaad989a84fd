#pragma once
// Declares the codec of a record or enumeration whose description stays in
// one .cpp file (see define.hpp), so that code can read and write the type
// through the layer's entries without seeing how it is described and without
// the layer's templates.

namespace tegul::json {
class Reader;
class Writer;
class Value;
struct Error;
template <class T, class Enable>
struct Codec;
}  // namespace tegul::json

// Declares the codec of a record or enumeration (at namespace tegul::json).
#define TEGUL_RECORD_CODEC(T)                                    \
  template <>                                                    \
  struct Codec<T, void> {                                        \
    static bool read(Reader& r, T& out);                         \
    static bool read(Value&& v, T& out, Error& err);             \
    static void write(Writer& w, const T& v);                    \
  }
