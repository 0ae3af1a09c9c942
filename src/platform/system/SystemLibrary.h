#pragma once

#include <QString>

// A shared library loaded by its full path (never searched for by a bare name), to
// call a few of its exported functions and free it again.
//
// Only a regular file is loaded: a symbolic link gives CannotResolveName (1921), a
// folder or other special file AccessDenied (5), a missing file 2 or 3, a file that is
// no shared library for this machine BadExeFormat (193), and any other refusal of the
// loader (a missing dependency or symbol) ModuleNotFound (126). Loading runs the
// library's initialisation code; freeing runs its clean-up code.
class SystemLibrary
{
public:
    SystemLibrary() = default;
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // Frees a library held before. On failure returns false, sets *errorCode to the
    // Windows-style code and *message to the system's text for the failure (empty when
    // it has none).
    bool Load(const QString &path, int *errorCode, QString *message);
    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an exported symbol; null when missing or nothing is loaded.
    void *Symbol(const char *name) const;
    void Free();

    // Whether the file at path is mapped into the process as a library now.
    static bool IsMapped(const QString &path);

private:
    void *m_handle = nullptr;
};
