#pragma once

#include <QString>

class SystemLibraryFile;

// A shared library loaded to call a few of its exported functions and free it again.
// It is loaded from a SystemLibraryFile, through that file's open descriptor: the file
// the loader maps is the one that was opened and checked, never one found by a name.
// Loading runs the library's initialisation code; freeing runs its clean-up code.
class SystemLibrary
{
public:
    SystemLibrary() = default;
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // Frees a library held before and loads the open file. On failure returns false,
    // sets *errorCode to the Windows-style code (ModuleNotFound (126) for any refusal of
    // the loader: a missing dependency or symbol) and *message to the loader's text for
    // the failure (empty when it has none).
    bool Load(const SystemLibraryFile &file, int *errorCode, QString *message);
    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an exported symbol; null when missing or nothing is loaded.
    void *Symbol(const char *name) const;
    void Free();

    // Whether the file at path is mapped into the process as a library now.
    static bool IsMapped(const QString &path);

private:
    void *m_handle = nullptr;
};
