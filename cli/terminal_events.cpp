/*
 * Prints report lines on standard output and messages on standard error, and keeps a progress bar
 * on standard error from mixing with them. Both kinds of text pass through linesForTerminal first.
 * Around a print the bar is hidden and shown again, redrawn from the text that update() stored;
 * drawn_ tells whether it is on the screen. finish() clears that text, so a later show() draws
 * nothing until the next update().
 */
#include "terminal_events.h"

#include <cstring>

#include "text.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

std::string forTerminal(std::string_view ansi) { return platform::ansiForTerminal(ansi); }

std::string linesForTerminal(std::string_view ansi) {
    // A line may hold a CR LF of its own (an empty line before it, in the window): a
    // line break; any other control character is shown escaped.
    std::string out;
    // "a\r\nb" gives "a", a line break and "b". After a pair at the very end, at equals the
    // length, which substr still accepts, and the last piece is empty.
    for (std::size_t at = 0;;) {
        const std::size_t end = ansi.find("\r\n", at);
        out += forTerminal(ansi.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return out;
        out.push_back('\n');
        at = end + 2;
    }
}

void TerminalEvents::logLine(std::string_view line) {
    if (!PrintLog) return;
    std::string out = linesForTerminal(line);
    out.push_back('\n');
    // The bar steps aside only when the line goes to the same screen.
    static const bool toTerminal = isatty(fileno(stdout)) != 0;
    ProgressLine* bar = toTerminal ? Bar : nullptr;
    if (bar) bar->hide();
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (bar) {
        // The line must be out before the bar returns on the other stream.
        std::fflush(stdout);
        bar->show();
    }
}

void TerminalEvents::message(std::string_view text) {
    ++MessagesShown;
    if (!PrintMessages) return;
    std::fflush(stdout);
    if (Bar) Bar->hide();
    std::fprintf(stderr, "tarrock-cli: %s\n", linesForTerminal(text).c_str());
    if (Bar) Bar->show();
}

ProgressLine::ProgressLine()
    : active_(isatty(fileno(stderr)) != 0), start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressLine::update(long long entriesDone, long long entriesTotal, long long bytesDone, long long bytesTotal) {
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call and the one that completes the entries always draw; others wait 100 ms.
    if (started_ && entriesDone < entriesTotal && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    started_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fraction = bytesTotal > 0 ? double(bytesDone) / double(bytesTotal)
                            : entriesTotal > 0 ? double(entriesDone) / double(entriesTotal)
                                               : 1.0;
    const int width = 30;
    // Rounds to the nearest cell: 0.25 * 30 + 0.5 = 8, so 8 '#' and 22 '-'. The resize also cuts a
    // fraction above 1 to 30 cells.
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(width, '-');
    const double rate = seconds > 0 ? double(bytesDone) / seconds / (1024.0 * 1024.0) : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "[%s] %lld/%lld entries, %.1f/%.1f MiB, %.1f MiB/s ", bar.c_str(), entriesDone,
                  entriesTotal, bytesDone / 1048576.0, bytesTotal / 1048576.0, rate);
    // Pads with blanks when the text shrinks: 66 characters over 70 need 4 to wipe the old end.
    const std::size_t shorter = text_.size() > std::strlen(text) ? text_.size() - std::strlen(text) : 0;
    text_ = text;
    std::fprintf(stderr, "\r%s%*s", text, static_cast<int>(shorter), "");
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::hide() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(text_.size()), "");
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressLine::show() {
    if (!active_ || drawn_ || text_.empty()) return;
    std::fprintf(stderr, "\r%s", text_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::finish() {
    if (active_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
    text_.clear();
}
