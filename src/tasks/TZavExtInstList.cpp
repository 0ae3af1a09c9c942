#include "tasks/TZavExtInstList.h"

#include "config/TZavConfig.h"
#include "tasks/TZavExtInstall.h"

#include <QStringList>

int StoredNumberedCount(TZavConfig &config, const QString &key, const QString &prefix, int count)
{
    if (count <= 0)
        return 0;
    QStringList children;
    config.ReadSubKeys(key, children);
    int stored = 0;
    for (const QString &child : children) {
        if (!child.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        const int n = child.mid(prefix.size()).toInt(&isNumber);
        if (isNumber && n >= 0 && n < count)
            stored = std::max(stored, n + 1);
    }
    return stored;
}

TZavExtInstList::TZavExtInstList() = default;
TZavExtInstList::~TZavExtInstList() = default;

void TZavExtInstList::Clear()
{
    m_entries.clear();
}

int TZavExtInstList::Add(std::unique_ptr<TZavExtInstall> entry)
{
    m_entries.push_back(std::move(entry));
    return Count() - 1;
}

void TZavExtInstList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_entries.erase(m_entries.begin() + index);
}

TZavExtInstall *TZavExtInstList::Items(int index) const
{
    return index >= 0 && index < Count() ? m_entries[size_t(index)].get() : nullptr;
}

void TZavExtInstList::LoadFromConfig(TZavConfig &config)
{
    Clear();
    const QString key = QStringLiteral("INSTALL\\ExtInstaller");
    const int count = StoredNumberedCount(config, key, QStringLiteral("Install"),
                                          config.ReadInteger(key, QStringLiteral("Count"), 0));
    for (int n = 0; n < count; ++n) {
        auto entry = std::make_unique<TZavExtInstall>();
        entry->ReadFromConfig(config, n);
        Add(std::move(entry));
    }
}

QString TZavExtInstList::BuildCommandLine(const TZavExtInstall &entry) const
{
    QString result;
    if (!m_expandVariable || !m_checkCondition)
        return result;
    for (int row = 0; row < entry.ParamCount(); ++row) {
        QString value, variable, postValue, condition;
        entry.GetParam(row, value, variable, postValue, condition);
        if (condition.isEmpty() || m_checkCondition(condition))
            result += QLatin1Char(' ') + value + m_expandVariable(variable);
    }
    return result;
}
