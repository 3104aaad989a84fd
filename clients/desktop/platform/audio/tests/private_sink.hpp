#pragma once
// A null output of the test's own on the sound server of the test run, so
// test programs running side by side never hear each other. It goes away
// with the object.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace plat::audio::testing {

class PrivateSink {
public:
    explicit PrivateSink(const std::string &purpose)
        : name_("tegul_" + purpose + "_" + std::to_string(::getpid())), id_file_("/tmp/" + name_ + ".id") {
        loaded_ = std::system(("pactl load-module module-null-sink sink_name=" + name_ + " > " + id_file_).c_str()) == 0;
    }
    ~PrivateSink() {
        if (loaded_) {
            std::system(("pactl unload-module $(cat " + id_file_ + ") 2>/dev/null").c_str());
        }
        std::remove(id_file_.c_str());
    }
    PrivateSink(const PrivateSink &) = delete;
    PrivateSink &operator=(const PrivateSink &) = delete;

    bool loaded() const { return loaded_; }
    const std::string &name() const { return name_; }
    std::string id() const { return "pulse:" + name_; }
    std::string monitor_id() const { return "pulse:" + name_ + ".monitor"; }

private:
    std::string name_;
    std::string id_file_;
    bool loaded_ = false;
};

} // namespace plat::audio::testing
