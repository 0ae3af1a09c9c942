#include "platform/log/ProgressLineText.h"

#include "common/ProgressLevel.h"

namespace {

// Wide enough for the longest level name, so the texts start in one column.
constexpr int kLevelColumnWidth = 7;

bool IsControl(char16_t code)
{
    // C0, DEL and C1: C1 codes (U+0080-U+009F) also start escape sequences on terminals
    // that read 8-bit controls.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

} // namespace

QString ProgressLevelName(int level)
{
    switch (level) {
    case plWarning:
        return QStringLiteral("warning");
    case plError:
        return QStringLiteral("error");
    default:
        return QStringLiteral("info");
    }
}

int OutcomeLevel(int exitCode)
{
    return exitCode == 0 ? plNormal : plError;
}

QString OutcomeLineText(const QString &outcome, int exitCode)
{
    const QString code = QStringLiteral("exit code %1").arg(exitCode);
    return outcome.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(outcome, code);
}

QByteArray TerminalLine(const QDateTime &time, const QString &text, int level)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (IsControl(c.unicode()))
            c = QLatin1Char(' ');
    }
    const QString line = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') +
                         ProgressLevelName(level).leftJustified(kLevelColumnWidth) + QLatin1Char(' ') + shown +
                         QLatin1Char('\n');
    return line.toUtf8();
}
