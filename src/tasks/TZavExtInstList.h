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

    // Replaces the content with the document's entries: InstallN of "INSTALL\ExtInstaller"
    // for every N below its "Count" that the document holds, in the order of N. A number
    // without its element gives no entry (it would have every value at its default and
    // no program); a count of 0 or less gives none. The work follows the elements that
    // exist, never Count.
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
