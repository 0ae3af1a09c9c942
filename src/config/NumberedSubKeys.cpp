#include "config/NumberedSubKeys.h"

#include "config/IZavConfigNat.h"

#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

// N of a child named prefix + N, in the only spelling a read of prefix + N finds
// (QString::number: no sign, no blanks, no leading zeros); -1 for any other name.
int NumberOf(const QString &child, const QString &prefix)
{
    if (!child.startsWith(prefix))
        return -1;
    const qsizetype digits = child.size() - prefix.size();
    if (digits <= 0 || (digits > 1 && child.at(prefix.size()) == QLatin1Char('0')))
        return -1;
    int number = 0;
    for (qsizetype i = prefix.size(); i < child.size(); ++i) {
        const int digit = child.at(i).unicode() - '0';
        if (digit < 0 || digit > 9 || number > (INT_MAX - digit) / 10)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}

} // namespace

QList<int> ReadNumberedSubKeys(IZavConfigNat &config, const QString &key, const QString &prefix, int first, int last)
{
    QList<int> numbers;
    if (last < first)
        return numbers;
    QStringList children;
    config.ReadSubKeys(key, children);
    for (const QString &child : std::as_const(children)) {
        const int number = NumberOf(child, prefix);
        if (number >= 0 && number >= first && number <= last)
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}
