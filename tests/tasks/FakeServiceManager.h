#pragma once

// A stand-in for systemctl: a script in a temporary folder that answers
// "show HalvrenZAV.service --property=..." from files there and changes them on
// "stop"/"start", writing down every call. QX_SYSTEMCTL points at it while the object
// lives.

#include "support/TestSupport.h"

#include <QFile>
#include <QStringList>
#include <memory>

class FakeServiceManager
{
public:
    // How "stop" and "start" behave.
    enum Behaviour {
        Obeys,   // changes the state
        Ignores, // answers success and changes nothing
        Fails,   // writes a message to standard error and ends with 1
    };

    explicit FakeServiceManager(const QString &folder)
        : m_folder(folder), m_script(folder + QStringLiteral("/systemctl"))
    {
        // The calls are written down one per line, each argument followed by "|"; the
        // line goes out in one write, so the calls of concurrent runs (the updater's and
        // the tool's questions) never mix.
        testsupport::WriteBytes(m_script, R"(#!/bin/sh
dir=$(dirname "$0")
line=
for a in "$@"; do line="$line$a|"; done
printf '%s\n' "$line" >> "$dir/calls"
case "$1" in
show)
    [ -e "$dir/hang" ] && sleep 60
    cat "$dir/answer"
    ;;
stop|start)
    behaviour=$(cat "$dir/$1-behaviour")
    if [ "$behaviour" = fails ]; then echo "Access denied: $1" >&2; exit 1; fi
    if [ "$behaviour" = obeys ]; then
        if [ "$1" = stop ]; then state="inactive dead"; else state="active running"; fi
        set -- $state
        sed -e "s/^ActiveState=.*/ActiveState=$1/" -e "s/^SubState=.*/SubState=$2/" "$dir/answer" > "$dir/answer.new"
        mv "$dir/answer.new" "$dir/answer"
    fi
    ;;
esac
exit 0
)");
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        SetStop(Obeys);
        SetStart(Obeys);
        m_env = std::make_unique<testsupport::EnvGuard>("QX_SYSTEMCTL", QFile::encodeName(m_script));
    }

    const QString &Script() const { return m_script; }

    // The service as "show" reports it.
    void SetService(const QString &activeState, const QString &subState, const QString &execStart,
                    const QString &loadState = QStringLiteral("loaded"))
    {
        SetAnswer(("LoadState=" + loadState + "\nActiveState=" + activeState + "\nSubState=" + subState +
                   "\nExecStart=" + execStart + "\n")
                      .toUtf8());
    }
    // A service that runs program (ExecStart as systemd shows it).
    void SetRunning(const QString &program)
    {
        SetService(QStringLiteral("active"), QStringLiteral("running"), ExecStartOf(program));
    }
    static QString ExecStartOf(const QString &program)
    {
        return "{ path=" + program + " ; argv[]=" + program +
               " --service ; ignore_errors=no ; start_time=[n/a] ; stop_time=[n/a] ; pid=0 ; code=(null) ; "
               "status=0/0 }";
    }
    void SetAnswer(const QByteArray &answer) { testsupport::WriteBytes(m_folder + QStringLiteral("/answer"), answer); }
    void SetHanging() { testsupport::WriteBytes(m_folder + QStringLiteral("/hang"), ""); }
    void SetStop(Behaviour behaviour) { WriteBehaviour(QStringLiteral("stop"), behaviour); }
    void SetStart(Behaviour behaviour) { WriteBehaviour(QStringLiteral("start"), behaviour); }

    QString ActiveState() const
    {
        for (const QByteArray &line : testsupport::ReadBytes(m_folder + QStringLiteral("/answer")).split('\n'))
            if (line.startsWith("ActiveState="))
                return QString::fromUtf8(line.mid(12));
        return QString();
    }
    // The calls other than "show", e.g. "stop|HalvrenZAV.service|".
    QStringList ControlCalls() const
    {
        QStringList calls;
        for (const QByteArray &line : testsupport::ReadBytes(m_folder + QStringLiteral("/calls")).split('\n'))
            if (!line.isEmpty() && !line.startsWith("show|"))
                calls << QString::fromUtf8(line);
        return calls;
    }
    QStringList AllCalls() const
    {
        QStringList calls = QString::fromUtf8(testsupport::ReadBytes(m_folder + QStringLiteral("/calls"))).split('\n');
        calls.removeAll(QString());
        return calls;
    }

private:
    void WriteBehaviour(const QString &verb, Behaviour behaviour)
    {
        const char *text = behaviour == Obeys ? "obeys" : behaviour == Ignores ? "ignores" : "fails";
        testsupport::WriteBytes(m_folder + '/' + verb + QStringLiteral("-behaviour"), text);
    }

    QString m_folder;
    QString m_script;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};
