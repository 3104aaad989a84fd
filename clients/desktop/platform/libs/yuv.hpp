#pragma once
// libyuv's picture conversions, opened with the first picture converted
// (camera frames, shared screens, frames of a call) rather than at start.
// The members carry libyuv's own names, so a call reads as it would against
// the linked library.
#include <libyuv.h>

namespace plat::libs {

struct Yuv {
    decltype(&libyuv::ABGRToI420) ABGRToI420 = nullptr;
    decltype(&libyuv::ARGBRotate) ARGBRotate = nullptr;
    decltype(&libyuv::ARGBToABGR) ARGBToABGR = nullptr;
    decltype(&libyuv::ARGBToI420) ARGBToI420 = nullptr;
    decltype(&libyuv::I420Scale) I420Scale = nullptr;
    decltype(&libyuv::I420ToABGR) I420ToABGR = nullptr;
    decltype(&libyuv::J400ToARGB) J400ToARGB = nullptr;
    decltype(&libyuv::J420ToARGB) J420ToARGB = nullptr;
    decltype(&libyuv::MJPGSize) MJPGSize = nullptr;
    decltype(&libyuv::MJPGToI420) MJPGToI420 = nullptr;
    decltype(&libyuv::NV12ToARGB) NV12ToARGB = nullptr;
    decltype(&libyuv::RAWToARGB) RAWToARGB = nullptr;
    decltype(&libyuv::RGB24ToARGB) RGB24ToARGB = nullptr;
    decltype(&libyuv::YUY2ToARGB) YUY2ToARGB = nullptr;
};

// Opened on the first call; none, with the reason logged, when it cannot be.
const Yuv *yuv_library();
// Past a check that yuv_library() opened.
const Yuv &yuv();

} // namespace plat::libs
