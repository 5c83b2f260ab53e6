#pragma once

#include "platform/AudioDevice.h"

#include <memory>
#include <string>

namespace plat {

class MusicDecoder;

// A track that a thread of its own decodes into the blocks of a stream
// (a quarter of a second each) while it runs.
HResult OpenFedMusic(AudioDevice& device, const std::string& path, uint32_t notifyMessage,
                     std::unique_ptr<MusicTrack>& out);

// The same on a decoder that is already open (its stream made on device).
HResult MakeFedMusic(AudioDevice& device, std::unique_ptr<MusicDecoder> decoder, const std::string& name,
                     uint32_t notifyMessage, std::unique_ptr<MusicTrack>& out);

} // namespace plat
