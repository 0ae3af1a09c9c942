#pragma once

#include "text/ini/TIniSection.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// The sections of a document in file order. IndexOf searches from the section found
// last, wrapping around, so reading sections in order costs one comparison each.
class TSectionList
{
public:
    int Count() const { return int(m_items.size()); }
    TIniSection &At(int index) const { return *m_items[size_t(index)]; }

    // Case-insensitive search from the list's own cursor; -1 when absent.
    int IndexOf(const QString &name);
    // The same search from a cursor held by the caller. The section at the cursor is
    // tried here, inline: reads mostly ask for the section they asked for last.
    int IndexOf(QStringView name, int &cursor) const
    {
        if (cursor >= 0 && cursor < Count() && m_items[size_t(cursor)]->NameMatches(name))
            return cursor;
        return Search(name, cursor);
    }

    TIniSection &Append(std::unique_ptr<TIniSection> section);
    void Remove(int index);
    // Removes every section whose flag is set, keeping the order of the others.
    void RemoveMarked(const std::vector<bool> &marked);
    void Clear();

private:
    int Search(QStringView name, int &cursor) const;

    std::vector<std::unique_ptr<TIniSection>> m_items;
    int m_cursor = 0;
};
