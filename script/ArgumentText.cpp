#include "script/ArgumentText.h"

namespace kardovia::script {

namespace {

constexpr char16_t kEscapedByte = 0xDC00; // plus the byte, for 0x80 to 0xFF

// The length of the well-formed UTF-8 sequence at the start of bytes and its code point, or 0.
std::size_t sequenceAt(std::string_view bytes, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    // Too long a form, an encoded surrogate and a point past Unicode's end are no UTF-8.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < lowest || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

} // namespace

QString argumentText(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = sequenceAt(bytes, codePoint);
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes.front()))));
            bytes.remove_prefix(1);
            continue;
        }
        if (codePoint >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(static_cast<char16_t>(codePoint)));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

QByteArray argumentBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0; // of the run of characters that are not escaped bytes
    const auto flush = [&](qsizetype end) { bytes.append(text.sliced(start, end - start).toUtf8()); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool afterHigh = i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF && !afterHigh) {
            flush(i);
            bytes.append(static_cast<char>(c - kEscapedByte));
            start = i + 1;
        }
    }
    flush(text.size());
    return bytes;
}

} // namespace kardovia::script
