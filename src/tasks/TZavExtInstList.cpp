#include "tasks/TZavExtInstList.h"

#include "config/NumberedSubKeys.h"
#include "config/TZavConfig.h"
#include "tasks/TZavExtInstall.h"

#include <algorithm>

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
    const int count = config.ReadInteger(key, QStringLiteral("Count"), 0);
    // Only the entries the document holds: a number below Count without its element
    // would be an entry with every value at its default and no program, which the run
    // never selects, and a Count of millions must not cost millions of them.
    for (const int n : ReadNumberedSubKeys(config, key, QStringLiteral("Install"), 0, std::max(count, 0) - 1)) {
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
