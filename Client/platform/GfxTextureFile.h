#pragma once

#include "platform/GfxDevice.h"

#include <memory>
#include <string_view>

namespace plat {

// A texture from an image file on disk (a game path, DiskPath.h), made as
// load says; files above 16 MiB are refused. kFail when the file cannot be
// read or the image does not decode.
HResult CreateTextureFromDiskFile(GfxDevice& device, std::string_view path, const GfxImageLoad& load,
                                  std::unique_ptr<GfxTexture>& out);

} // namespace plat
