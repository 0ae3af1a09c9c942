#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The texts of one language plugin by resource number, as its ELF section
// ".hvlstrings" holds them:
//
//   "HVLSTRINGS 1" NUL, then records: a decimal resource number (1 to 65535), TAB,
//   the text in UTF-8, NUL. NUL bytes after the last record are padding.
//
// Like a string loaded into a buffer of 1000 characters, a text keeps at most its
// first 999 UTF-16 code units.
class THVLStringTable
{
public:
    static constexpr int MaxNumber = 65535;
    static constexpr int MaxTextLength = 999;
    static constexpr char Header[] = "HVLSTRINGS 1";

    // Replaces the table by the section's texts. A damaged section (another header, a
    // record cut short, a number out of range or given twice) leaves the table empty
    // and returns false with the reason in *error.
    bool Parse(const QByteArray &section, QString *error);
    void Clear()
    {
        m_texts.clear();
        m_present.clear();
        m_count = 0;
    }

    // The text of a resource number; empty when the table has none.
    const QString &Text(int number) const;
    // Whether the table holds a text (possibly empty) under the number.
    bool Has(int number) const { return number >= 0 && size_t(number) < m_present.size() && m_present[size_t(number)]; }
    // The number of texts the table holds.
    int Count() const { return m_count; }

private:
    std::vector<QString> m_texts; // indexed by resource number
    std::vector<bool> m_present;
    int m_count = 0;
};
