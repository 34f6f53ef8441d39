// The node build's PNG images: not made yet; --png reports that it could not write the image.
#include <string>

#include "machine/screen_image.hpp"

namespace velk {

bool writeScreenPng(const ScreenModel&, std::FILE*, std::string& reason) {
    reason = "this build makes no PNG images";
    return false;
}

} // namespace velk
