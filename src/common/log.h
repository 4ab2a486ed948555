#pragma once

// Console messages. A Log formats each message the printf way into at most
// 1023 characters and hands the text, with its newlines, to a sink: standard
// output for the command line, standard error for libpng's own words, a
// string for tests and for work whose messages are printed later, in its
// turn.

#include <string>
#include <string_view>

#include "common/error.h"

namespace common {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Receives whole lines, each ended by its newline.
    virtual void Write(std::string_view text) = 0;
};

// Standard output, through the C library's buffer.
class StandardOutput : public MessageSink {
public:
    void Write(std::string_view text) override;
};

// Standard error, unbuffered.
class StandardError : public MessageSink {
public:
    void Write(std::string_view text) override;
};

// Drops everything written: for messages no one is to see (those -q leaves
// out, say).
class DiscardedMessages : public MessageSink {
public:
    void Write(std::string_view) override {}
};

// Keeps everything written, in order.
class CollectedMessages : public MessageSink {
public:
    void Write(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class Log {
public:
    // The sink must outlive the log.
    explicit Log(MessageSink& sink) : sink_(sink) {}

    // The text followed by a newline.
    void Printf(const char* format, ...) MURKEN_PRINTF(2, 3);
    // The text followed by a newline and an empty line. The text passes
    // through Printf with the format "%s\n": a text of 1023 characters
    // loses its empty line.
    void Progress(const char* format, ...) MURKEN_PRINTF(2, 3);
    // Lines already formatted, such as those another log collected, as they
    // are.
    void Write(std::string_view lines) { sink_.Write(lines); }

private:
    MessageSink& sink_;
};

// A log that keeps its messages: for work whose messages are printed later,
// in their turn, and for tests that read them.
class CollectingLog {
public:
    CollectingLog() = default;
    // Its log writes into itself: a copy would write into the original.
    CollectingLog(const CollectingLog&) = delete;
    CollectingLog& operator=(const CollectingLog&) = delete;

    Log& log() { return log_; }
    const std::string& text() const { return collected_.text(); }

private:
    CollectedMessages collected_;
    Log log_{collected_};
};

}  // namespace common
