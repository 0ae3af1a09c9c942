#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TZavConfig;
class TZavExtInstall;

// The external installer catalogue: every entry below "INSTALL\ExtInstaller" in
// configuration order, and the building of an entry's command line.
class TZavExtInstList
{
public:
    using TExpandVariable = std::function<QString(const QString &variable)>;
    using TCheckCondition = std::function<bool(const QString &condition)>;

    TZavExtInstList();
    ~TZavExtInstList();
    TZavExtInstList(const TZavExtInstList &) = delete;
    TZavExtInstList &operator=(const TZavExtInstList &) = delete;

    void Clear();
    // Takes ownership; returns the index.
    int Add(std::unique_ptr<TZavExtInstall> entry);
    // An index outside 0 .. Count - 1 does nothing.
    void Delete(int index);
    int Count() const { return int(m_entries.size()); }
    // nullptr for an index outside 0 .. Count - 1.
    TZavExtInstall *Items(int index) const;

    // Replaces the content with the document's entries: "Count" of
    // "INSTALL\ExtInstaller" of them, in the order of N. Entries that the document does
    // not hold would all be alike (every value at its default, no program), so a count
    // beyond the last stored entry reads only up to that entry; a negative count reads
    // none.
    void LoadFromConfig(TZavConfig &config);

    void SetOnExpandVariable(TExpandVariable callback) { m_expandVariable = std::move(callback); }
    void SetOnCheckCondition(TCheckCondition callback) { m_checkCondition = std::move(callback); }

    // " " + Value + expanded Variable for every row whose Condition is empty or holds,
    // in row order; empty without both callbacks. PostValue takes no part.
    QString BuildCommandLine(const TZavExtInstall &entry) const;

private:
    std::vector<std::unique_ptr<TZavExtInstall>> m_entries;
    TExpandVariable m_expandVariable;
    TCheckCondition m_checkCondition;
};

// How many numbered children "<prefix>N" below key are worth reading when its count
// says count: at most one past the highest N stored there (so a count of 2147483647
// reads what exists, not two thousand million empty entries); 0 for a negative count.
int StoredNumberedCount(TZavConfig &config, const QString &key, const QString &prefix, int count);
