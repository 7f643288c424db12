// The one log of the system.
// Entry points: log_message, log_set_file, log_flush.
#include "log.h"

#include <cstdarg>
#include <cstddef>
#include <vector>

FILE *log_file = nullptr;

void log_set_file(const char *path)
{
    if (path == nullptr || path[0] == '\0') {
        if (log_file != nullptr)
            std::fclose(log_file);
        log_file = nullptr;
        return;
    }
    FILE *f = std::fopen(path, "w");
    if (f != nullptr)
        log_file = f;
}

// The length of the well-formed UTF-8 sequence that starts at s (left bytes remain), or 0
// when s starts none: a lone continuation byte, an overlong form, a surrogate, a code point
// past U+10FFFF or a sequence cut short.
static size_t utf8_sequence_length(const unsigned char *s, size_t left)
{
    const unsigned char lead = s[0];
    size_t length;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            second_low = 0xA0;
        else if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            second_low = 0x90;
        else if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || s[1] < second_low || s[1] > second_high)
        return 0;
    for (size_t k = 2; k < length; k++) {
        if (s[k] < 0x80 || s[k] > 0xBF)
            return 0;
    }
    return length;
}

// Writes text as the log shows it: a byte a terminal could take as a control is written as
// \xNN (lower-case hex) instead, so that no file name, option value or file contents echoed
// in a message can drive the terminal. Those are the C0 controls but newline and tab, DEL,
// a byte 0x80-0x9F outside a well-formed UTF-8 sequence (a C1 control to an 8-bit terminal)
// and the UTF-8 form of U+0080-U+009F (a C1 control to a UTF-8 terminal). Every other byte,
// a backslash too, is written as it stands. The text is written in chunks, not byte by byte,
// under the stream's lock, so that a message from another thread cannot land inside it.
static void write_shown(FILE *out, const char *text, size_t length)
{
    static const char hex[] = "0123456789abcdef";
    const unsigned char *in = reinterpret_cast<const unsigned char *>(text);
    char shown[2048];
    size_t used = 0;
    flockfile(out);
    auto escape = [&](unsigned char c) {
        shown[used++] = '\\';
        shown[used++] = 'x';
        shown[used++] = hex[c >> 4];
        shown[used++] = hex[c & 0xF];
    };
    for (size_t i = 0; i < length;) {
        // Room for the longest step: a four-byte sequence, each byte escaped.
        if (used + 16 > sizeof shown) {
            std::fwrite(shown, 1, used, out);
            used = 0;
        }
        const unsigned char c = in[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
                escape(c);
            else
                shown[used++] = static_cast<char>(c);
            i++;
            continue;
        }
        const size_t n = utf8_sequence_length(in + i, length - i);
        if (n == 0) {
            if (c < 0xA0)
                escape(c);
            else
                shown[used++] = static_cast<char>(c);
            i++;
            continue;
        }
        const bool c1_control = n == 2 && c == 0xC2 && in[i + 1] < 0xA0;
        for (size_t k = 0; k < n; k++) {
            if (c1_control)
                escape(in[i + k]);
            else
                shown[used++] = static_cast<char>(in[i + k]);
        }
        i += n;
    }
    std::fwrite(shown, 1, used, out);
    funlockfile(out);
}

void log_message(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    const int length = std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    FILE *out = log_file != nullptr ? log_file : stderr;
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof text) {
        write_shown(out, text, static_cast<size_t>(length));
    } else {
        std::vector<char> longer(static_cast<size_t>(length) + 1);
        std::vsnprintf(longer.data(), longer.size(), format, again);
        write_shown(out, longer.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

void log_flush()
{
    std::fflush(log_file != nullptr ? log_file : stderr);
}
