/*
 * Fills one table of libyuv function pointers on the first call and gives the same answer from
 * then on. A failed opening is kept too, so later calls return null without trying again.
 */
#include "libs/yuv.hpp"

#include "libs/system_library.hpp"

namespace plat::libs {

const Yuv *yuv_library() {
    static const Yuv *loaded = []() -> const Yuv * {
        static Yuv y;
        const bool opened = open_with(
            "libyuv.so.0", Symbol{"ABGRToI420", &y.ABGRToI420}, Symbol{"ARGBRotate", &y.ARGBRotate},
            Symbol{"ARGBToABGR", &y.ARGBToABGR}, Symbol{"ARGBToI420", &y.ARGBToI420}, Symbol{"I420Scale", &y.I420Scale},
            Symbol{"I420ToABGR", &y.I420ToABGR}, Symbol{"J400ToARGB", &y.J400ToARGB}, Symbol{"J420ToARGB", &y.J420ToARGB},
            Symbol{"MJPGSize", &y.MJPGSize}, Symbol{"MJPGToI420", &y.MJPGToI420}, Symbol{"NV12ToARGB", &y.NV12ToARGB},
            Symbol{"RAWToARGB", &y.RAWToARGB}, Symbol{"RGB24ToARGB", &y.RGB24ToARGB},
            Symbol{"YUY2ToARGB", &y.YUY2ToARGB});
        // One missing symbol withholds the whole table, even if the other pointers were filled.
        return opened ? &y : nullptr;
    }();
    return loaded;
}

const Yuv &yuv() { return *yuv_library(); }

} // namespace plat::libs
