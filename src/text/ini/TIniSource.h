#pragma once

#include "platform/files/TextFileEncoding.h"

#include <QByteArray>
#include <QString>
#include <vector>

// How the lines of a file are taken at load (the options of the document when the
// file was read; later changes of the options do not touch a loaded file).
struct TIniLoadOptions
{
    bool HasComments = false;      // ";" lines are ignored
    bool KeyLinesOnly = false;     // lines without "=" are dropped
    bool TrimAroundEquals = false; // blanks and tabs around the first "=" are removed
    bool StripQuotes = false;      // matching quotes around a value are removed
    bool TrimTrailing = false;     // trailing characters below code 33 are removed

    // True when an option changes the text of a line rather than only dropping lines.
    bool EditsLines() const { return TrimAroundEquals || StripQuotes || TrimTrailing; }
};

// Where one section of a loaded file stands in its bytes.
struct TIniSectionRange
{
    QString name;
    qsizetype bodyBegin; // the first byte after the header line
    qsizetype bodyEnd;   // the start of the next header line, or the end of the file
};

// The bytes of a loaded INI file, kept as read. Sections refer to ranges of them and
// turn their own range into lines only when they are first used, so loading costs a
// read and one search for the header lines.
//
// The file's encoding follows its byte-order mark: UTF-8 (EF BB BF), UTF-16 LE (FF FE)
// or BE (FE FF); without a mark the bytes are 8-bit text in the system code page.
class TIniSource
{
public:
    TIniSource(QByteArray bytes, const TIniLoadOptions &options);

    TTextEncoding Encoding() const { return m_encoding; }
    const TIniLoadOptions &Options() const { return m_options; }
    const char *Data() const { return m_bytes.constData(); }

    // True when ASCII lines may refer to the bytes directly: 8-bit text, where every
    // ASCII line reads as its own bytes, and no option edits lines.
    bool HasByteLines() const;

    // The sections in file order. A header is a line whose first character is "[" and
    // whose last is "]" once CR and NUL are dropped. Lines before the first header
    // belong to no section.
    std::vector<TIniSectionRange> FindSections() const;

    // The text of a range of whole lines: CR and NUL dropped, lines still ended by LF.
    // In a UTF-8 file a line that is not valid UTF-8 becomes empty.
    QString DecodeText(qsizetype begin, qsizetype end) const;

private:
    std::vector<TIniSectionRange> FindSections8Bit() const;
    std::vector<TIniSectionRange> FindSectionsUtf16() const;
    // When the line from lineStart to lineEnd (its LF or the end) is a header, appends
    // its section (ending the one before) and returns true.
    bool AddSectionIfHeader(qsizetype lineStart, qsizetype lineEnd, qsizetype bodyBegin,
                            std::vector<TIniSectionRange> &sections) const;

    QByteArray m_bytes;
    TTextEncoding m_encoding = TTextEncoding::None;
    int m_markLength = 0;
    TIniLoadOptions m_options;
};
