#include "text/ini/TSectionList.h"

int TSectionList::IndexOf(const QString &name)
{
    return IndexOf(name, m_cursor);
}

int TSectionList::Search(QStringView name, int &cursor) const
{
    const int n = Count();
    if (n == 0)
        return -1;
    if (cursor < 0 || cursor >= n)
        cursor = 0;
    const int start = cursor;
    int i = start;
    do {
        if (m_items[size_t(i)]->NameMatches(name)) {
            cursor = i;
            return i;
        }
        i = (i + 1) % n;
    } while (i != start);
    return -1;
}

TIniSection &TSectionList::Append(std::unique_ptr<TIniSection> section)
{
    m_items.push_back(std::move(section));
    return *m_items.back();
}

void TSectionList::Remove(int index)
{
    m_items.erase(m_items.begin() + index);
    m_cursor = 0;
}

void TSectionList::RemoveMarked(const std::vector<bool> &marked)
{
    std::vector<std::unique_ptr<TIniSection>> kept;
    kept.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!marked[i])
            kept.push_back(std::move(m_items[i]));
    m_items.swap(kept);
    m_cursor = 0;
}

void TSectionList::Clear()
{
    m_items.clear();
    m_cursor = 0;
}
