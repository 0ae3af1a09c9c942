#include "config/ConfigXmlWriter.h"

#include "platform/system/Utf8Sequence.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Context { Text, Attribute, Raw };

// The file form goes out through a buffer of its own that is handed to the sink
// whenever it is full: the many short pieces (tags, names, escapes) cost a copy each,
// and a large document is never held in memory as a whole. Once the sink failed,
// nothing more is handed over.
class Output
{
public:
    explicit Output(const ConfigDocumentSink &sink) : m_sink(sink) {}
    ~Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void Append(const char *s, size_t n)
    {
        if (n > kChunk - m_size) [[unlikely]] {
            Flush();
            if (n >= kChunk) {
                m_ok = m_ok && m_sink(s, n);
                return;
            }
        }
        std::memcpy(m_buffer + m_size, s, n);
        m_size += n;
    }
    void Append(const char *s) { Append(s, std::strlen(s)); }
    void Append(char c)
    {
        if (m_size == kChunk) [[unlikely]]
            Flush();
        m_buffer[m_size++] = c;
    }
    // Whether the sink took everything so far; flushes first.
    bool Finish()
    {
        Flush();
        return m_ok;
    }
    bool Failed() const { return !m_ok; }

private:
    // Large enough that handing a chunk over costs little, small enough to stay in the
    // processor's cache while it fills.
    static constexpr size_t kChunk = 128 * 1024;

    void Flush()
    {
        if (m_size > 0)
            m_ok = m_ok && m_sink(m_buffer, m_size);
        m_size = 0;
    }

    const ConfigDocumentSink &m_sink;
    char m_buffer[kChunk];
    size_t m_size = 0;
    bool m_ok = true;
};

// Bytes that need a look: controls, markup characters and every non-ASCII byte.
struct SpecialTable
{
    bool text[256] = {};
    bool attr[256] = {};
    bool raw[256] = {};
    SpecialTable()
    {
        for (int c = 0; c < 256; ++c) {
            const bool base = c < 0x20 || c >= 0x80; // NUL among them: the end of the text
            raw[c] = base;
            text[c] = base || c == '&' || c == '<' || c == '>';
            attr[c] = text[c] || c == '"' || c == '\'';
        }
    }
};

const SpecialTable &Specials()
{
    static const SpecialTable table;
    return table;
}

void AppendEscaped(Output &out, const char *s, Context context)
{
    const SpecialTable &t = Specials();
    const bool *special = context == Context::Text ? t.text : context == Context::Attribute ? t.attr : t.raw;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    for (;;) {
        const unsigned char *run = p;
        // Four at a time while nothing needs a look; a byte is read only after the one
        // before it proved not to be the terminating NUL (which needs a look).
        while (!special[p[0]] && !special[p[1]] && !special[p[2]] && !special[p[3]])
            p += 4;
        while (!special[*p])
            ++p;
        out.Append(reinterpret_cast<const char *>(run), size_t(p - run));
        if (*p == 0)
            return;
        const unsigned char c = *p;
        if (c >= 0x80) {
            // The NUL at the end is no continuation byte: the check stops there.
            char32_t ignored;
            const size_t len = size_t(Utf8SequenceAt(p, 4, ignored));
            if (len == 0) {
                out.Append("\xEF\xBF\xBD", 3);
                ++p;
            } else if (len == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
                out.Append("\xC2\xBF", 2); // U+FFFE and U+FFFF are not XML characters
                p += 3;
            } else {
                out.Append(reinterpret_cast<const char *>(p), len);
                p += len;
            }
            continue;
        }
        ++p;
        if (context == Context::Attribute) {
            switch (c) {
            case '\t': out.Append("&#x09;", 6); break;
            case '\n': out.Append("&#x0A;", 6); break;
            case '\r': out.Append("&#x0D;", 6); break;
            case '"': out.Append("&quot;", 6); break;
            case '&': out.Append("&amp;", 5); break;
            case '\'': out.Append("&apos;", 6); break;
            case '<': out.Append("&lt;", 4); break;
            case '>': out.Append("&gt;", 4); break;
            default: break; // other controls are not XML characters: dropped
            }
        } else {
            switch (c) {
            case '\n': out.Append("\r\n", 2); break;
            case '\t': out.Append('\t'); break;
            case '\r': context == Context::Text ? out.Append("&#xD;", 5) : out.Append('\r'); break;
            case '&': out.Append("&amp;", 5); break;
            case '<': out.Append("&lt;", 4); break;
            case '>': out.Append("&gt;", 4); break;
            default: break;
            }
        }
    }
}

// Comment, CDATA and processing-instruction bodies: cleaned like text first (dropping
// a character may join an end marker), then kept free of their own end marker.
// Returns the body's last character ('\0' for an empty one).
char AppendBody(Output &out, const char *s, const char *forbidden, const char *replacement)
{
    std::string body;
    {
        const ConfigDocumentSink collect = [&body](const char *data, size_t size) {
            body.append(data, size);
            return true;
        };
        auto cleaned = std::make_unique<Output>(collect);
        AppendEscaped(*cleaned, s, Context::Raw);
        cleaned->Finish();
    }
    const size_t flen = std::strlen(forbidden);
    // Resume at the middle of the replacement: it may hold the marker itself ("]]>"
    // split as "]]]]><![CDATA[>"), and "--" replaced by "- -" may form a new "--".
    const size_t resume = std::strlen(replacement) > flen ? std::strlen(replacement) - 1 : 1;
    for (size_t pos = body.find(forbidden); pos != std::string::npos; pos = body.find(forbidden, pos + resume))
        body.replace(pos, flen, replacement);
    out.Append(body.data(), body.size());
    return body.empty() ? '\0' : body.back();
}

void WriteAttribute(Output &out, const pugi::xml_attribute &a)
{
    out.Append(' ');
    out.Append(a.name());
    out.Append("=\"", 2);
    AppendEscaped(out, a.value(), Context::Attribute);
    out.Append('"');
}

void WriteAttributes(Output &out, const pugi::xml_node &element)
{
    pugi::xml_attribute first = element.first_attribute();
    if (!first)
        return;
    bool sorted = true;
    for (pugi::xml_attribute a = first, prev; a && sorted; prev = a, a = a.next_attribute())
        sorted = !prev || ConfigNameLess(prev.name(), a.name());
    if (sorted) {
        for (pugi::xml_attribute a = first; a; a = a.next_attribute())
            WriteAttribute(out, a);
        return;
    }
    for (const pugi::xml_attribute &a : ConfigAttributesInFileOrder(element))
        WriteAttribute(out, a);
}

void WriteLeaf(Output &out, const pugi::xml_node &node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
        AppendEscaped(out, node.value(), Context::Text);
        break;
    case pugi::node_cdata:
        out.Append("<![CDATA[", 9);
        AppendBody(out, node.value(), "]]>", "]]]]><![CDATA[>"); // split, content unchanged
        out.Append("]]>", 3);
        break;
    case pugi::node_comment:
        out.Append("<!--", 4);
        // A body ending in "-" would close the comment with "--->".
        if (AppendBody(out, node.value(), "--", "- -") == '-')
            out.Append(' ');
        out.Append("-->", 3);
        break;
    case pugi::node_pi:
        if (*node.name() == '\0')
            break;
        out.Append("<?", 2);
        out.Append(node.name());
        if (*node.value()) {
            out.Append(' ');
            AppendBody(out, node.value(), "?>", "? >");
        }
        out.Append("?>", 2);
        break;
    default:
        break; // declarations and document types are not written back
    }
}

void WriteEndTag(Output &out, const char *name)
{
    out.Append("</", 2);
    out.Append(name);
    out.Append('>');
}

void WriteElementTree(Output &out, const pugi::xml_node &top)
{
    pugi::xml_node node = top;
    for (;;) {
        if (node.type() == pugi::node_element) {
            const char *name = node.name();
            out.Append('<');
            out.Append(name);
            WriteAttributes(out, node);
            out.Append('>');
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            WriteEndTag(out, name);
        } else {
            WriteLeaf(out, node);
        }
        if (out.Failed())
            return;
        // Climb until a node with a next sibling is found, closing elements on the way.
        pugi::xml_node next;
        while (node != top && !(next = node.next_sibling())) {
            node = node.parent();
            WriteEndTag(out, node.name());
        }
        if (node == top)
            return;
        node = next;
    }
}

} // namespace

bool ConfigNameLess(const char *a, const char *b)
{
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    const unsigned char cx = *x;
    const unsigned char cy = *y;
    // UTF-8 byte order equals code point order; UTF-16 differs only where a character
    // above U+FFFF (lead F0-F4, a surrogate pair D800-DFFF) meets one in E000-FFFF.
    const bool xSupp = cx >= 0xF0;
    const bool ySupp = cy >= 0xF0;
    if (xSupp && (cy == 0xEE || cy == 0xEF))
        return true;
    if (ySupp && (cx == 0xEE || cx == 0xEF))
        return false;
    return cx < cy;
}

bool SerializeConfigDocument(const pugi::xml_document &document, const ConfigDocumentSink &sink)
{
    // On the heap: the buffer is too large for a thread's stack.
    auto out = std::make_unique<Output>(sink);
    out->Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    for (pugi::xml_node node = document.first_child(); node && !out->Failed(); node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_element:
            WriteElementTree(*out, node);
            out->Append("\r\n", 2);
            break;
        case pugi::node_comment:
        case pugi::node_pi:
            WriteLeaf(*out, node);
            out->Append("\r\n", 2);
            break;
        default:
            break;
        }
    }
    return out->Finish();
}

QByteArray SerializeConfigDocument(const pugi::xml_document &document, size_t sizeHint)
{
    QByteArray text;
    text.reserve(qsizetype(sizeHint + sizeHint / 16));
    SerializeConfigDocument(document, [&text](const char *data, size_t size) {
        text.append(data, qsizetype(size));
        return true;
    });
    return text;
}

std::vector<pugi::xml_attribute> ConfigAttributesInFileOrder(pugi::xml_node element)
{
    std::vector<pugi::xml_attribute> attrs;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        attrs.push_back(a);
    std::stable_sort(attrs.begin(), attrs.end(),
                     [](const pugi::xml_attribute &x, const pugi::xml_attribute &y) { return ConfigNameLess(x.name(), y.name()); });
    const auto duplicate = [](const pugi::xml_attribute &x, const pugi::xml_attribute &y) {
        return std::strcmp(x.name(), y.name()) == 0;
    };
    attrs.erase(std::unique(attrs.begin(), attrs.end(), duplicate), attrs.end());
    return attrs;
}
