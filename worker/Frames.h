#pragma once
// What a worker process and its supervisor say to each other over their two
// pipes: frames of a type and a payload, each with the run's random token,
// so that bytes that a routine or a library's constructor writes to a pipe
// by chance are never taken for a result. A payload is a sequence of fixed
// little-endian fields and length-prefixed strings (TWriter, TReader); a
// frame that is incomplete, too long or without the token is refused.
#include "outside/RoutineTexts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace worker {

using TToken = outside::TRunToken;

enum class TFrameType : std::uint32_t {
    // To the worker.
    Hello = 1,  // the token, the routine, the limits
    CheckSingle,
    CheckSamples,
    Validate,
    BenchmarkRun,
    Repetition,
    // From the worker.
    Ready = 100,
    Row,
    PassStarted,
    PointComputed,
    MaxErrorChanged,
    PassFinished,
    RunStarted,
    RunFinished,
    Measured,
    Done,
    MathError,  // an x87 fault with the message a measurement here would give
    Failed,     // the worker could not do what it was asked: the reason
};

struct TFrame {
    TFrameType Type = TFrameType::Done;
    std::string Payload;
};

// A frame that is not one: the reason says how.
class EMalformedFrame : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t LargestPayload = 64u << 20;

// Writes the whole frame, retrying interrupted writes; false when the pipe
// is gone.
bool WriteFrame(int fd, const TToken& token, const TFrame& frame);

// Collects what is read from a pipe and cuts it into frames.
class TFrameBuffer {
public:
    explicit TFrameBuffer(const TToken& token) : token_(token) {}
    void Add(const char* data, std::size_t size) { bytes_.append(data, size); }
    // The next complete frame, if one is there; raises EMalformedFrame for
    // bytes that are no frame of this run.
    std::optional<TFrame> Next();
    bool Empty() const { return bytes_.empty(); }

private:
    TToken token_;
    std::string bytes_;
};

// Reads one frame, blocking; nothing at the pipe's end. The first frame a
// worker reads carries the token it does not know yet: pass null for it.
std::optional<TFrame> ReadFrame(int fd, const TToken* token, TToken* received = nullptr);

class TWriter {
public:
    TWriter& U32(std::uint32_t v) { return Raw(&v, sizeof v); }
    TWriter& U64(std::uint64_t v) { return Raw(&v, sizeof v); }
    TWriter& I32(std::int32_t v) { return Raw(&v, sizeof v); }
    TWriter& F64(double v) { return Raw(&v, sizeof v); }
    // The ten bytes of the 80-bit value, exactly.
    TWriter& F80(long double v) { return Raw(&v, 10); }
    TWriter& Bool(bool v) { return U32(v ? 1 : 0); }
    TWriter& Text(const std::string& v)
    {
        U32(static_cast<std::uint32_t>(v.size()));
        bytes_ += v;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    TWriter& Raw(const void* p, std::size_t n)
    {
        bytes_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string bytes_;
};

class TReader {
public:
    explicit TReader(const std::string& bytes) : bytes_(bytes) {}
    std::uint32_t U32() { return Fixed<std::uint32_t>(); }
    std::uint64_t U64() { return Fixed<std::uint64_t>(); }
    std::int32_t I32() { return Fixed<std::int32_t>(); }
    double F64() { return Fixed<double>(); }
    long double F80()
    {
        long double v = 0;
        Take(&v, 10);
        return v;
    }
    bool Bool() { return U32() != 0; }
    std::string Text();
    // Raises EMalformedFrame when bytes are left over.
    void End() const;

private:
    template <class T>
    T Fixed()
    {
        T v{};
        Take(&v, sizeof v);
        return v;
    }
    void Take(void* p, std::size_t n);
    const std::string& bytes_;
    std::size_t at_ = 0;
};

}  // namespace worker
