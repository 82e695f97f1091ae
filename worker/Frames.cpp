/*
 * Carries typed messages over a file descriptor as frames: a header of magic, token, type and
 * length, then the payload. ReadFrame reads until it has a whole frame, while TFrameBuffer cuts
 * frames from bytes already gathered; both pass the header through ParseHeader before they rely on
 * its length. TReader takes bytes apart from front to back and raises EMalformedFrame when a field
 * would run past the end.
 */
#include "worker/Frames.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace worker {

namespace {

constexpr std::uint32_t Magic = 0x57424341;  // "ACBW"
// Magic, token, type and length, so the payload starts at byte 28.
constexpr std::size_t HeaderSize = 4 + 16 + 4 + 4;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    // One write may take only part of the data, so the rest goes out in further rounds; a call
    // interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// false at the pipe's end before the first byte; raises when it ends inside.
bool ReadAll(int fd, char* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EMalformedFrame(std::string("the pipe could not be read: ") + std::strerror(errno));
        if (n == 0) {
            if (got == 0)
                return false;
            throw EMalformedFrame("the pipe ended inside a frame");
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

struct THeader {
    std::uint32_t Magic;
    TToken Token;
    std::uint32_t Type;
    std::uint32_t Length;
};

THeader ParseHeader(const char* bytes)
{
    // Copied field by field at fixed offsets, so neither the struct's padding nor the alignment of
    // bytes matters.
    THeader h{};
    std::memcpy(&h.Magic, bytes, 4);
    std::memcpy(h.Token.data(), bytes + 4, 16);
    std::memcpy(&h.Type, bytes + 20, 4);
    std::memcpy(&h.Length, bytes + 24, 4);
    if (h.Magic != Magic)
        throw EMalformedFrame("bytes that are no frame of the program's");
    // Refused here, before ReadFrame allocates a string of that length.
    if (h.Length > LargestPayload)
        throw EMalformedFrame("a frame longer than any the program sends");
    return h;
}

}  // namespace

bool WriteFrame(int fd, const TToken& token, const TFrame& frame)
{
    std::string bytes(HeaderSize, '\0');
    const std::uint32_t type = static_cast<std::uint32_t>(frame.Type);
    const std::uint32_t length = static_cast<std::uint32_t>(frame.Payload.size());
    std::memcpy(bytes.data(), &Magic, 4);
    std::memcpy(bytes.data() + 4, token.data(), 16);
    std::memcpy(bytes.data() + 20, &type, 4);
    std::memcpy(bytes.data() + 24, &length, 4);
    bytes += frame.Payload;
    return WriteAll(fd, bytes.data(), bytes.size());
}

std::optional<TFrame> TFrameBuffer::Next()
{
    if (bytes_.size() < HeaderSize)
        return std::nullopt;
    const THeader h = ParseHeader(bytes_.data());
    if (h.Token != token_)
        throw EMalformedFrame("a frame without the run's token");
    // With a length of 5 a frame needs 33 bytes; at 30 nothing is removed, and a later call parses
    // the same header again.
    if (bytes_.size() < HeaderSize + h.Length)
        return std::nullopt;
    TFrame frame{static_cast<TFrameType>(h.Type), bytes_.substr(HeaderSize, h.Length)};
    bytes_.erase(0, HeaderSize + h.Length);
    return frame;
}

std::optional<TFrame> ReadFrame(int fd, const TToken* token, TToken* received)
{
    char header[HeaderSize];
    if (!ReadAll(fd, header, HeaderSize))
        return std::nullopt;
    const THeader h = ParseHeader(header);
    if (token != nullptr && h.Token != *token)
        throw EMalformedFrame("a frame without the run's token");
    if (received != nullptr)
        *received = h.Token;
    TFrame frame{static_cast<TFrameType>(h.Type), std::string(h.Length, '\0')};
    // ReadAll returns false at an end before its first byte, which after a header still means a
    // cut frame.
    if (h.Length > 0 && !ReadAll(fd, frame.Payload.data(), h.Length))
        throw EMalformedFrame("the pipe ended inside a frame");
    return frame;
}

std::string TReader::Text()
{
    const std::uint32_t size = U32();
    if (size > bytes_.size() - at_)
        throw EMalformedFrame("a text longer than its frame");
    std::string text = bytes_.substr(at_, size);
    at_ += size;
    return text;
}

void TReader::End() const
{
    if (at_ != bytes_.size())
        throw EMalformedFrame("a frame longer than what it holds");
}

void TReader::Take(void* p, std::size_t n)
{
    // Compared with what is left: with 10 bytes and at_ at 8, taking 4 fails because only 2
    // remain, and at_ stays where it was.
    if (n > bytes_.size() - at_)
        throw EMalformedFrame("a frame shorter than what it holds");
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
}

}  // namespace worker
