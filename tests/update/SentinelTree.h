#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder outside the folders a run works in, which a link planted there leads to. It
// holds files of known content and times, files only root may read (random bytes:
// "secret", and "secrets/a.dll" and "secrets/d.dll" under the names a run handles) and a
// subfolder. Snapshot() records every entry with its kind, owner, mode,
// size, last-write time and content: a write, a deletion or a new entry anywhere below
// changes it. SecretBelow() tells whether the secret's bytes reached a folder (a read).
class SentinelTree
{
public:
    explicit SentinelTree(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        m_secret.resize(4096);
        for (char &c : m_secret)
            c = char(QRandomGenerator::global()->generate());
        // The names a run handles, so that a link that led here would meet them.
        Write(QStringLiteral("a.dll"), "outside a");
        Write(QStringLiteral("d.dll"), "outside d");
        Write(QStringLiteral("sub/d.dll"), "outside sub/d");
        for (const char *secret : {"secret", "secrets/a.dll", "secrets/d.dll"}) {
            Write(QString::fromUtf8(secret), m_secret);
            ::chmod(QFile::encodeName(File(QString::fromUtf8(secret))).constData(), 0600);
        }
        m_before = Snapshot();
    }

    const QString &Path() const { return m_path; }
    QString File(const QString &relative) const { return m_path + QLatin1Char('/') + relative; }
    // Makes a file here look like another one (same size and last-write time), as a bait
    // for a journal that tells files by those.
    void Mimic(const QString &relative, const QString &original, char fill)
    {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(original).constData(), &info), 0);
        Write(relative, QByteArray(qsizetype(info.st_size), fill));
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(File(relative)).constData(), times, 0), 0);
        m_before = Snapshot();
    }

    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> entries;
        QDirIterator it(m_path, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            QByteArray description = QByteArray::number(info.st_mode, 8) + ' ' + QByteArray::number(info.st_uid) + ' '
                                     + QByteArray::number(qint64(info.st_size)) + ' '
                                     + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                                     + QByteArray::number(qint64(info.st_mtim.tv_nsec));
            if (S_ISREG(info.st_mode))
                description += ' ' + testsupport::ReadBytes(path);
            entries.insert(QDir(m_path).relativeFilePath(path), description);
        }
        return entries;
    }
    bool Untouched() const { return Snapshot() == m_before; }

    // Whether a regular file below folder holds the secret's bytes.
    bool SecretBelow(const QString &folder) const
    {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!QFileInfo(path).isSymLink() && testsupport::ReadBytes(path).contains(m_secret.left(64)))
                return true;
        }
        return false;
    }

private:
    void Write(const QString &relative, const QByteArray &bytes)
    {
        testsupport::WriteBytes(File(relative), bytes);
        // An old, exact time: a write would change it.
        const timespec times[2] = {{1'500'000'000, 123'000'000}, {1'500'000'000, 123'000'000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(File(relative)).constData(), times, 0);
    }

    QString m_path;
    QByteArray m_secret;
    QMap<QString, QByteArray> m_before;
};
