/*
 * Decodes a whole mp3 held in memory into 16-bit samples through libmpg123. Open hands the bytes
 * to a Source, and the library pulls from it through the read and seek callbacks while Read asks
 * for samples. The handle and the Source live and end together: Open creates both, Close frees
 * both. Read stops for good once the end flag is set, by the track's end or by Break, until Rewind
 * or another Open clears it. OpenMusicFile loads the bytes from disk first.
 */
#include "platform/MusicDecoder.h"

#include "platform/DiskPath.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <sys/types.h>

namespace plat {

// The bytes libmpg123 reads through its reader callbacks.
struct MusicDecoder::Source {
    std::vector<uint8_t> bytes;
    // Stays within 0 and bytes.size(); ReadSource's unsigned subtraction relies on it.
    size_t position = 0;
};

namespace {

mpg123_handle* Handle(void* p) {
    return static_cast<mpg123_handle*>(p);
}

ssize_t ReadSource(void* handle, void* out, size_t size) {
    auto* source = static_cast<MusicDecoder::Source*>(handle);
    const size_t n = std::min(size, source->bytes.size() - source->position);
    // Zero tells the library that the input is over.
    if (n == 0)
        return 0;
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<ssize_t>(n);
}

off_t SeekSource(void* handle, off_t offset, int whence) {
    auto* source = static_cast<MusicDecoder::Source*>(handle);
    const auto size = static_cast<off_t>(source->bytes.size());
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(source->position);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Checks the range without adding first, so a huge offset cannot overflow. With 1000 bytes and
    // position 900, SEEK_CUR +100 lands on 1000, the end, while +101 gives -1 and leaves the
    // position alone.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base))
        return -1;
    source->position = static_cast<size_t>(base + offset);
    return static_cast<off_t>(source->position);
}

constexpr int kIdleReads = 64;

bool InitLibrary() {
    // Runs once per process; a failed start is remembered and not tried again.
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

} // namespace

MusicDecoder::MusicDecoder() = default;

MusicDecoder::~MusicDecoder() {
    Close();
}

void MusicDecoder::Close() {
    if (m_handle != nullptr) {
        // The handle goes before the Source, because its callbacks hold a pointer to it.
        mpg123_close(Handle(m_handle));
        mpg123_delete(Handle(m_handle));
        m_handle = nullptr;
    }
    delete m_pSource;
    m_pSource = nullptr;
}

void MusicDecoder::Break(const char* reason) {
    m_bEnded = true;
    // Only the first reason is kept; Open alone clears it.
    if (!m_bBroken) {
        m_bBroken = true;
        m_broken = reason != nullptr ? reason : "?";
    }
}

bool MusicDecoder::Open(std::vector<uint8_t> bytes, std::string& error) {
    Close();
    m_bEnded = false;
    m_bBroken = false;
    m_broken.clear();
    if (!InitLibrary()) {
        error = "the decoder library does not start";
        return false;
    }
    int rc = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &rc);
    if (mh == nullptr) {
        error = mpg123_plain_strerror(rc);
        return false;
    }
    // Stored before the steps that can fail, so that Close can free it.
    m_handle = mh;
    m_pSource = new Source{std::move(bytes), 0};
    // 16-bit samples only, at whatever rate and channels the file has; no
    // messages of the library on the console.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The callbacks must be in place before the handle is opened; mpg123_getformat then reads up
    // to the first frame.
    if (mpg123_replace_reader_handle(mh, ReadSource, SeekSource, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, m_pSource) != MPG123_OK ||
        mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        // Copied before Close deletes the handle that the text comes from.
        error = mpg123_strerror(mh);
        Close();
        return false;
    }
    if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0) {
        error = "unsupported sample format";
        Close();
        return false;
    }
    m_format.formatTag = 1;
    m_format.channels = static_cast<uint16_t>(channels);
    m_format.samplesPerSec = static_cast<uint32_t>(rate);
    m_format.bitsPerSample = 16;
    // Two bytes per sample: stereo gives 4, so 44100 Hz makes 176400 bytes per second.
    m_format.blockAlign = static_cast<uint16_t>(2 * channels);
    m_format.avgBytesPerSec = m_format.samplesPerSec * m_format.blockAlign;
    // The format stays fixed: the stream it feeds is made for it.
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
    return true;
}

size_t MusicDecoder::Read(uint8_t* out, size_t size) {
    if (m_handle == nullptr || m_bEnded)
        return 0;
    // Whole frames only: 1001 bytes of stereo become 1000. An open handle implies a nonzero
    // blockAlign.
    size -= size % m_format.blockAlign;
    size_t total = 0;
    // Calls that give nothing (headers, frames that only fill the bit
    // reservoir) must at least read on.
    int idle = 0;
    while (total < size) {
        size_t done = 0;
        const size_t before = m_pSource->position;
        const int rc = mpg123_read(Handle(m_handle), out + total, size - total, &done);
        total += done;
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
            // Counts consecutive calls that neither produced samples nor consumed input; either
            // one resets it.
            idle = done == 0 && m_pSource->position == before ? idle + 1 : 0;
            if (idle < kIdleReads)
                continue;
            Break("the decoder makes no progress");
            break;
        }
        if (rc == MPG123_DONE) {
            m_bEnded = true;
        } else {
            Break(mpg123_strerror(Handle(m_handle)));
        }
        break;
    }
    // A partial frame at the very end is not played.
    return total - total % m_format.blockAlign;
}

bool MusicDecoder::Rewind() {
    if (m_handle == nullptr)
        return false;
    if (mpg123_seek(Handle(m_handle), 0, SEEK_SET) < 0) {
        Break(mpg123_strerror(Handle(m_handle)));
        return false;
    }
    // The broken mark stays set, so Broken() still reports an earlier failure after a rewind.
    m_bEnded = false;
    return true;
}

} // namespace plat

namespace plat {

namespace {
// Larger files are not taken as music.
constexpr size_t kMaxMusicBytes = size_t{256} << 20;
} // namespace

bool OpenMusicFile(const std::string& path, MusicDecoder& decoder) {
    const std::string disk = ResolveDiskPath(path);
    std::vector<uint8_t> bytes;
    // A failed read leaves the decoder's previous track in place, whereas a failed Open below has
    // already closed it.
    if (!ReadDiskFile(disk, bytes, kMaxMusicBytes)) {
        LogLine("music: cannot read %s", disk.c_str());
        return false;
    }
    std::string error;
    if (!decoder.Open(std::move(bytes), error)) {
        LogLine("music: %s does not decode: %s", disk.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace plat
